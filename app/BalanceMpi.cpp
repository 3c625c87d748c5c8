#include "app/BalanceMpi.h"

#include <mpi.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "app/ExitCodes.h"
#include "platform/core/Log.h"

namespace App {

namespace {

// Message tags: rank 0 sends jobs and the stop, the other ranks answer results or a failure. A
// message's body is a protocol line (BalanceFight.h) or the failure's text.
constexpr int kJobTag = 1;
constexpr int kStopTag = 2;
constexpr int kResultTag = 3;
constexpr int kFailureTag = 4;

// Jobs a rank holds at once: the one it fights and the next, so it never waits for rank 0.
constexpr std::size_t kJobsInFlight = 2;

// Set when rank 0's fights failed: some messages are then still on their way, so the run is ended
// instead of finalised.
bool g_RunFailed = false;

void Send(const std::string& text, int rank, int tag) {
    MPI_Send(text.data(), static_cast<int>(text.size()), MPI_CHAR, rank, tag, MPI_COMM_WORLD);
}

// Receives the message `status` announced (from MPI_Probe or MPI_Iprobe).
std::string Receive(MPI_Status& status) {
    int count = 0;
    MPI_Get_count(&status, MPI_CHAR, &count);
    std::string text(static_cast<std::size_t>(count), '\0');
    MPI_Recv(text.data(), count, MPI_CHAR, status.MPI_SOURCE, status.MPI_TAG, MPI_COMM_WORLD,
             MPI_STATUS_IGNORE);
    return text;
}

// mpirun stops every rank with SIGTERM when one of them dies; rank 0 says why the run ends there.
void OnTerminated(int) {
    static const char message[] =
        "\nBalance stopped: the MPI run was ended before its last fight (a rank died or the run was "
        "interrupted); no files were written\n";
    ssize_t ignored = ::write(STDERR_FILENO, message, sizeof message - 1);
    (void)ignored;
    ::_exit(kExitFailure);
}

// Ranks 1 to N-1: fight each job rank 0 sends until it sends the stop. Whatever goes wrong here is
// told to rank 0, which reports it and ends the run, so a stopped rank has nothing to add.
void FightForRankZero(const std::filesystem::path& configDir,
                      const std::vector<std::filesystem::path>& given) {
    Engine::Log::SetConsoleEnabled(false);
    int rank = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    // The reason the assets cannot be used goes to rank 0 with the first job, so that it is told once.
    std::string error;
    std::optional<std::vector<TuningFile>> tunings = ResolveTuningFiles(given, configDir, error);
    std::optional<FightAssets> assets = tunings ? LoadFightAssets(configDir, *tunings, error) : std::nullopt;
    for (;;) {
        MPI_Status status;
        MPI_Probe(0, MPI_ANY_TAG, MPI_COMM_WORLD, &status);
        std::string message = Receive(status);
        if (status.MPI_TAG == kStopTag)
            break;
        std::optional<FightJob> job = ParseJob(message);
        std::optional<FightResult> result = job && assets ? RunBalanceFight(*job, *assets) : std::nullopt;
        if (result)
            Send(FormatResult(*result), 0, kResultTag);
        else
            Send(fmt::format("rank {} cannot fight: {}", rank,
                             assets ? "malformed job '" + message + "'" : error),
                 0, kFailureTag);
    }
}

class Coordinator {
public:
    Coordinator(const std::vector<FightJob>& jobs, const FightAssets& assets)
        : m_Jobs(jobs), m_Assets(assets), m_Order(DearestFirst(jobs)) {
        MPI_Comm_size(MPI_COMM_WORLD, &m_Ranks);
        m_InFlight.resize(static_cast<std::size_t>(m_Ranks));
        m_Results.resize(jobs.size());
    }

    ~Coordinator() {
        {
            std::lock_guard lock(m_Mutex);
            m_Stopping = true;
        }
        if (m_Fighter.joinable())
            m_Fighter.join();
    }

    bool Run(const FightProgress& progress, std::string& error) {
        for (std::size_t i = 0; i < m_Jobs.size(); ++i)
            if (m_Jobs[i].index != static_cast<int>(i)) {
                error = "the jobs are not indexed in order";
                return false;
            }
        const int total = static_cast<int>(m_Jobs.size());
        m_Fighter = std::thread([this] { FightHere(); });
        for (int rank = 1; rank < m_Ranks; ++rank)
            Feed(rank);
        int done = 0;
        int doneHere = 0;  // rank 0's own fights already counted
        while (done < total) {
            int arrived = 0;
            MPI_Status status;
            MPI_Iprobe(MPI_ANY_SOURCE, MPI_ANY_TAG, MPI_COMM_WORLD, &arrived, &status);
            if (arrived) {
                if (!Answer(status, error))
                    return false;
                ++done;
            } else {
                // Nothing from the other ranks: count this rank's own fights, waiting a moment for one.
                std::unique_lock lock(m_Mutex);
                m_Changed.wait_for(lock, std::chrono::milliseconds(1),
                                   [&] { return m_DoneHere != doneHere || !m_Error.empty(); });
                if (!m_Error.empty()) {
                    error = m_Error;
                    return false;
                }
                done += m_DoneHere - doneHere;
                doneHere = m_DoneHere;
            }
            if (progress)
                progress(done, total);
        }
        return true;
    }

    std::vector<FightResult> TakeResults() { return std::move(m_Results); }

private:
    // The next job to hand out, or -1 when none is left.
    int Take() {
        std::lock_guard lock(m_Mutex);
        return m_Next < m_Order.size() ? m_Order[m_Next++] : -1;
    }

    void Feed(int rank) {
        std::deque<int>& inFlight = m_InFlight[static_cast<std::size_t>(rank)];
        while (inFlight.size() < kJobsInFlight) {
            int job = Take();
            if (job < 0)
                return;
            Send(FormatJob(m_Jobs[static_cast<std::size_t>(job)]), rank, kJobTag);
            inFlight.push_back(job);
        }
    }

    // Takes the message `status` announced: a result, stored, and the rank fed again; or a failure.
    bool Answer(MPI_Status& status, std::string& error) {
        const int rank = status.MPI_SOURCE;
        std::string message = Receive(status);
        std::deque<int>* inFlight =
            rank > 0 && rank < m_Ranks ? &m_InFlight[static_cast<std::size_t>(rank)] : nullptr;
        if (status.MPI_TAG == kFailureTag) {
            error = message;
            return false;
        }
        std::optional<FightResult> result = ParseResult(message);
        if (status.MPI_TAG != kResultTag || !result || !inFlight || inFlight->empty() ||
            result->index != inFlight->front()) {
            error = fmt::format("rank {} answered out of turn: '{}'", rank, message);
            return false;
        }
        inFlight->pop_front();
        m_Results[static_cast<std::size_t>(result->index)] = *result;
        Feed(rank);
        return true;
    }

    // Rank 0's fighter thread: takes jobs from the same queue as the other ranks. It alone touches the
    // game's process-wide state; the main thread only sends and receives.
    void FightHere() {
        for (;;) {
            {
                std::lock_guard lock(m_Mutex);
                if (m_Stopping)
                    return;
            }
            int index = Take();
            if (index < 0)
                return;
            const FightJob& job = m_Jobs[static_cast<std::size_t>(index)];
            std::optional<FightResult> result;
            std::string failure;
            try {
                result = RunBalanceFight(job, m_Assets);
            } catch (const std::exception& exception) {
                failure = exception.what();
            }
            std::lock_guard lock(m_Mutex);
            if (!result) {
                m_Error = fmt::format("rank 0 cannot fight job {}: {}", index,
                                      failure.empty() ? "its tuning is not in the run" : failure);
                m_Changed.notify_one();
                return;
            }
            m_Results[static_cast<std::size_t>(index)] = *result;
            ++m_DoneHere;
            m_Changed.notify_one();
        }
    }

    const std::vector<FightJob>& m_Jobs;
    const FightAssets& m_Assets;
    const std::vector<int> m_Order;
    int m_Ranks = 1;
    std::vector<std::deque<int>> m_InFlight;  // per rank: job indices sent and not yet answered, in order
    std::vector<FightResult> m_Results;       // each written by whoever fought it, read after the run

    std::mutex m_Mutex;  // guards the members below, shared with the fighter thread
    std::condition_variable m_Changed;
    std::size_t m_Next = 0;  // next entry of m_Order to hand out
    int m_DoneHere = 0;
    std::string m_Error;
    bool m_Stopping = false;
    std::thread m_Fighter;
};

}  // namespace

int RunBalanceOverMpi(const std::filesystem::path& configDir,
                      const std::vector<std::filesystem::path>& tunings,
                      const std::function<int()>& balance) {
    int provided = 0;
    if (MPI_Init_thread(nullptr, nullptr, MPI_THREAD_FUNNELED, &provided) != MPI_SUCCESS) {
        std::fprintf(stderr, "Cannot balance: MPI does not start\n");
        return kExitFailure;
    }
    int rank = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    if (provided < MPI_THREAD_FUNNELED) {
        if (rank == 0)
            std::fprintf(stderr,
                         "Cannot balance: this MPI cannot run a fighting thread beside its messages\n");
        MPI_Abort(MPI_COMM_WORLD, 1);
    }
    if (rank != 0) {
        FightForRankZero(configDir, tunings);
        MPI_Finalize();
        return kExitOk;
    }
    struct sigaction terminated {};
    terminated.sa_handler = OnTerminated;
    ::sigaction(SIGTERM, &terminated, nullptr);
    int exitCode = balance();
    if (g_RunFailed) {
        std::fflush(stderr);
        MPI_Abort(MPI_COMM_WORLD, exitCode ? exitCode : 1);
    }
    ::signal(SIGTERM, SIG_DFL);  // the files are written: an end from here on loses nothing
    const int ranks = MpiRankCount();
    for (int other = 1; other < ranks; ++other)
        Send("", other, kStopTag);
    MPI_Finalize();
    return exitCode;
}

int MpiRankCount() {
    int ranks = 1;
    MPI_Comm_size(MPI_COMM_WORLD, &ranks);
    return ranks;
}

std::optional<std::vector<FightResult>> RunFightsOverMpi(const std::vector<FightJob>& jobs,
                                                         const FightAssets& assets,
                                                         const FightProgress& progress, std::string& error) {
    Engine::Log::SetConsoleEnabled(false);  // rank 0's fights log like a game; nothing else logs here
    std::optional<std::vector<FightResult>> results;
    {
        Coordinator coordinator(jobs, assets);
        if (coordinator.Run(progress, error))
            results = coordinator.TakeResults();
        else
            g_RunFailed = true;
    }
    return results;
}

}  // namespace App
