/*
 * Fights a list of jobs in child processes, driven by one poll loop in the calling thread.
 * RunFightsInWorkers builds a WorkerPool, whose Run starts and feeds the workers, then alternates
 * between reading answers and topping up whoever answered. The pool shares one cursor, m_Next,
 * over the dearest-first order, while each worker has its own queue of unanswered job indices
 * against which its answers are checked. TakeResults is meaningful only after Run has returned
 * true; on any error Run just returns, and the pool's destructor stops and reaps the workers that
 * are left.
 */
#include "app/BalanceWorkers.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <deque>

#include <fmt/format.h>

#include "app/BalanceModel.h"

namespace App {

namespace {

// Jobs a worker holds at once: the one it fights and the next, so it never waits for the parent.
constexpr std::size_t kJobsInFlight = 2;

// A plain record that closes and reaps nothing by itself: the pool does both, so a copy or a move
// never ends a process.
struct Worker {
    pid_t pid = -1;
    int toWorker = -1;         // the worker's standard input
    int fromWorker = -1;       // the worker's standard output
    std::deque<int> inFlight;  // job indices sent and not yet answered, in the order sent
    std::string pending;       // bytes of an unfinished answer line
    // Set once waitpid has collected the process; its pid may then be reused and must not be
    // signalled again.
    bool exited = false;
};

// Resetting to -1 makes a second call harmless. Several paths close the same end, and closing a
// stale number could hit a descriptor opened since.
void CloseFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// A pipe may accept only part of the text, so the loop goes on with the remainder. With SIGPIPE
// ignored by RunFightsInWorkers, a worker that is gone shows up here as a failed write and false.
bool WriteLine(int fd, const std::string& line) {
    std::string text = line + "\n";
    std::string_view rest = text;
    while (!rest.empty()) {
        ssize_t written = ::write(fd, rest.data(), rest.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::string Describe(const FightJob& job) {
    return fmt::format("level {}, {}, {} soldiers, seed {}", job.level,
                       RatingWord(static_cast<std::size_t>(job.rating)), job.allies, job.seed);
}

class WorkerPool {
public:
    WorkerPool(const std::vector<FightJob>& jobs, const WorkerPoolOptions& options)
        : m_Jobs(jobs), m_Options(options) {
        m_Order = DearestFirst(jobs);
        m_Results.resize(jobs.size());
        m_Answered.assign(jobs.size(), false);
    }

    ~WorkerPool() { StopAll(); }

    bool Run(const FightProgress& progress, std::string& error) {
        // Results and answer flags are stored by job index while jobs are looked up by position,
        // so the two must be the same number.
        for (std::size_t i = 0; i < m_Jobs.size(); ++i)
            if (m_Jobs[i].index != static_cast<int>(i)) {
                error = "the jobs are not indexed in order";
                return false;
            }
        // With no jobs no worker starts, and the run succeeds with empty results. A worker can
        // still get nothing: with 3 jobs and 3 workers the first takes two, the second one, and
        // the third has its input closed at once.
        int count = std::min<int>(m_Options.workers, static_cast<int>(m_Jobs.size()));
        for (int i = 0; i < count; ++i) {
            if (!Start(error))
                return false;
            // The reference from back() is used only during this call, because the next Start may
            // move the vector's elements.
            if (!Feed(m_Workers.back(), error))
                return false;
        }
        int done = 0;
        const int total = static_cast<int>(m_Jobs.size());
        while (done < total) {
            std::vector<pollfd> fds;
            // Pointers into m_Workers stay valid here because no worker is added once this loop
            // runs.
            std::vector<Worker*> owners;
            // A worker with an empty queue is left out on purpose: its output ends when it exits
            // normally, and Read would take that for a death during a fight and look at the front
            // of an empty queue.
            for (Worker& worker : m_Workers)
                if (worker.fromWorker >= 0 && !worker.inFlight.empty()) {
                    fds.push_back({worker.fromWorker, POLLIN, 0});
                    owners.push_back(&worker);
                }
            // Polling no descriptors without a timeout would wait forever.
            if (fds.empty()) {
                error = "no worker holds the remaining fights";
                return false;
            }
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR)
                    continue;
                error = std::string("waiting for the workers failed: ") + std::strerror(errno);
                return false;
            }
            for (std::size_t i = 0; i < fds.size(); ++i) {
                // Any event counts, not just POLLIN: a hang-up or an error must reach Read too,
                // which turns it into a message.
                if (fds[i].revents == 0)
                    continue;
                int answered = 0;
                if (!Read(*owners[i], answered, error))
                    return false;
                // One read can bring several answers, and progress is still called once for each.
                for (int k = 0; k < answered; ++k) {
                    ++done;
                    if (progress)
                        progress(done, total);
                }
                if (!Feed(*owners[i], error))
                    return false;
            }
        }
        return Finish(error);
    }

    std::vector<FightResult> TakeResults() { return std::move(m_Results); }

private:
    bool Start(std::string& error) {
        // Index 0 is the reading end and 1 the writing end. Close-on-exec keeps these ends out of
        // workers started later; one that inherited the writing end of another's input would keep
        // that input open after the parent closed it.
        int input[2], output[2];
        if (::pipe2(input, O_CLOEXEC) != 0) {
            error = std::string("cannot make a pipe: ") + std::strerror(errno);
            return false;
        }
        if (::pipe2(output, O_CLOEXEC) != 0) {
            ::close(input[0]);
            ::close(input[1]);
            error = std::string("cannot make a pipe: ") + std::strerror(errno);
            return false;
        }
        // The child's arguments are made before the fork: it only duplicates descriptors and execs.
        std::vector<std::string> arguments = {m_Options.program.string(), "balance-worker", "--config",
                                              m_Options.configDir.string()};
        if (!m_Options.tunings.empty())
            arguments.push_back("--tuning");
        for (const TuningFile& tuning : m_Options.tunings)
            arguments.push_back(tuning.path.string());
        // The pointers refer to the strings in `arguments`, which must not change or grow from
        // here until the exec.
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_t pid = ::fork();
        if (pid == 0) {
            // The child: its pipes become standard input and output (dup2 clears close-on-exec).
            ::dup2(input[0], STDIN_FILENO);
            ::dup2(output[1], STDOUT_FILENO);
            ::execv(argv[0], argv.data());
            std::fprintf(stderr, "Cannot start the balance worker %s: %s\n", argv[0], std::strerror(errno));
            ::_exit(127);  // the shell's "cannot run the program", as the parent reports it
        }
        ::close(input[0]);
        ::close(output[1]);
        // The child's two ends are already closed at this point, so only the parent's two are left
        // to release.
        if (pid < 0) {
            ::close(input[1]);
            ::close(output[0]);
            error = std::string("cannot start a worker: ") + std::strerror(errno);
            return false;
        }
        Worker worker;
        worker.pid = pid;
        worker.toWorker = input[1];
        // The parent has closed its own copy of the writing end, so reading gives end of file once
        // the worker is gone.
        worker.fromWorker = output[0];
        // From here the pool owns the process and both descriptors, and StopAll cleans them up if
        // a later step fails.
        m_Workers.push_back(std::move(worker));
        return true;
    }

    // Tops the worker's queue up; once nothing is left to send, closes its input so it ends after its
    // last answer.
    bool Feed(Worker& worker, std::string& error) {
        while (worker.toWorker >= 0 && worker.inFlight.size() < kJobsInFlight && m_Next < m_Order.size()) {
            // m_Order holds job indices, which Run has checked to be positions in m_Jobs.
            const FightJob& job = m_Jobs[static_cast<std::size_t>(m_Order[m_Next])];
            if (!WriteLine(worker.toWorker, FormatJob(job))) {
                error = "a worker stopped before the fight at " + Describe(job);
                return false;
            }
            worker.inFlight.push_back(job.index);
            ++m_Next;
        }
        if (m_Next == m_Order.size())
            CloseFd(worker.toWorker);
        return true;
    }

    // Does one read per wake-up and handles each complete line in it. A chunk of one and a half
    // lines raises `answered` by 1 and leaves the half in `pending` for the next call. An
    // interrupted read counts as success with no answers, so Run simply polls again.
    bool Read(Worker& worker, int& answered, std::string& error) {
        char buffer[4096];
        ssize_t got = ::read(worker.fromWorker, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            return true;
        if (got <= 0) {
            // The front of the queue is the oldest unanswered job, hence the one being fought. It
            // exists because Run polls only workers that hold jobs.
            const FightJob& job = m_Jobs[static_cast<std::size_t>(worker.inFlight.front())];
            error = "a worker stopped during the fight at " + Describe(job) + WaitForEnd(worker);
            return false;
        }
        worker.pending.append(buffer, static_cast<std::size_t>(got));
        std::size_t lineEnd;
        while ((lineEnd = worker.pending.find('\n')) != std::string::npos) {
            std::string line = worker.pending.substr(0, lineEnd);
            worker.pending.erase(0, lineEnd + 1);
            std::optional<FightResult> result = ParseResult(line);
            // Answers must come in the order sent: with 7 and 3 in flight only 7 is accepted next.
            // This also refuses repeated and unknown indices before they are used to index
            // m_Results.
            if (!result || worker.inFlight.empty() || result->index != worker.inFlight.front()) {
                error = "a worker answered out of turn: '" + line + "'";
                return false;
            }
            worker.inFlight.pop_front();
            m_Results[static_cast<std::size_t>(result->index)] = *result;
            m_Answered[static_cast<std::size_t>(result->index)] = true;
            ++answered;
        }
        return true;
    }

    // Waits for the worker (which has stopped writing) and says how it ended.
    std::string WaitForEnd(Worker& worker) {
        CloseFd(worker.toWorker);
        int status = 0;
        if (::waitpid(worker.pid, &status, 0) != worker.pid)
            return "";
        worker.exited = true;
        if (WIFSIGNALED(status))
            return fmt::format(" (signal {})", WTERMSIG(status));
        // Without flags waitpid reports only ended processes, so one not killed by a signal has
        // exited; a failed exec reads as exit code 127.
        return fmt::format(" (exit code {})", WEXITSTATUS(status));
    }

    // Runs once every fight is answered, yet a worker that then exits badly still fails the whole
    // run. Returning at the first such worker leaves the others to StopAll.
    bool Finish(std::string& error) {
        for (Worker& worker : m_Workers) {
            CloseFd(worker.toWorker);
            CloseFd(worker.fromWorker);
            int status = 0;
            if (::waitpid(worker.pid, &status, 0) != worker.pid)
                continue;
            worker.exited = true;
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                error = "a worker ended with a failure" + std::string(WIFSIGNALED(status) ? " (signal)" : "");
                return false;
            }
        }
        // m_Results starts out filled with default entries, so a fight without an answer would
        // otherwise pass for a real result.
        if (std::find(m_Answered.begin(), m_Answered.end(), false) != m_Answered.end()) {
            error = "some fights were never answered";
            return false;
        }
        return true;
    }

    // Ends the workers this pool started and have not been waited for (after an error).
    void StopAll() {
        for (Worker& worker : m_Workers) {
            CloseFd(worker.toWorker);
            CloseFd(worker.fromWorker);
            if (worker.exited || worker.pid <= 0)
                continue;
            ::kill(worker.pid, SIGTERM);
            // Waiting after the signal reaps the process, so no zombie stays behind; it blocks
            // until the worker has ended.
            int status = 0;
            ::waitpid(worker.pid, &status, 0);
            worker.exited = true;
        }
    }

    // Both references must outlive the pool.
    const std::vector<FightJob>& m_Jobs;
    const WorkerPoolOptions& m_Options;
    std::vector<int> m_Order;  // job indices in the order they are sent
    std::size_t m_Next = 0;    // next entry of m_Order to send
    std::vector<Worker> m_Workers;
    std::vector<FightResult> m_Results;
    std::vector<bool> m_Answered;
};

}  // namespace

std::vector<int> DearestFirst(const std::vector<FightJob>& jobs) {
    std::vector<int> order;
    for (const FightJob& job : jobs)
        order.push_back(job.index);
    // Pairs compare by soldiers first and by level only on a tie. Jobs 0, 1 and 2 with (30, 5),
    // (40, 2) and (30, 9) are handed out as 1, 2, 0.
    auto size = [&](int index) {
        const FightJob& job = jobs[static_cast<std::size_t>(index)];
        return std::pair(job.allies, job.level);
    };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return size(a) > size(b); });
    return order;
}

std::optional<std::vector<FightResult>> RunFightsInWorkers(const std::vector<FightJob>& jobs,
                                                           const WorkerPoolOptions& options,
                                                           const FightProgress& progress,
                                                           std::string& error) {
    // Checked before the signal action changes, so this return has nothing to restore.
    if (options.workers < 1) {
        error = "at least one worker is needed";
        return std::nullopt;
    }
    // A worker that dies would otherwise end the parent at its next write to that worker's pipe.
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);
    std::optional<std::vector<FightResult>> results;
    {
        // The inner scope destroys the pool, and so ends its workers, before the caller's SIGPIPE
        // action is put back.
        WorkerPool pool(jobs, options);
        if (pool.Run(progress, error))
            results = pool.TakeResults();
    }
    ::sigaction(SIGPIPE, &previous, nullptr);
    return results;
}

}  // namespace App
