#pragma once
// Another process that holds a preference store's file with SQLite alone (the store's lock file does
// not stop it), as a database tool would: it runs `sql` on its own connection and keeps that
// connection, and whatever locks the statements took, until the object is destroyed.

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace testing_support {

class StoreHolder {
public:
    StoreHolder(const std::filesystem::path& file, const char* sql) {
        int ready[2], release[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release, O_CLOEXEC) != 0)
            throw std::runtime_error("no pipe");
        m_Child = ::fork();
        if (m_Child == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            sqlite3* database = nullptr;
            char ok = sqlite3_open(file.c_str(), &database) == SQLITE_OK &&
                      sqlite3_exec(database, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
            [[maybe_unused]] auto written = ::write(ready[1], &ok, 1);
            char byte;
            [[maybe_unused]] auto got = ::read(release[0], &byte, 1);
            ::_exit(0);  // the connection dies with the process, as a killed tool's would
        }
        ::close(ready[1]);
        ::close(release[0]);
        m_Release = release[1];
        char ok = 0;
        const bool answered = ::read(ready[0], &ok, 1) == 1;
        ::close(ready[0]);
        if (!answered || !ok) {
            Release();
            throw std::runtime_error(std::string("the other process could not run ") + sql);
        }
    }
    ~StoreHolder() { Release(); }
    StoreHolder(const StoreHolder&) = delete;
    StoreHolder& operator=(const StoreHolder&) = delete;

private:
    void Release() {
        if (m_Release >= 0)
            ::close(m_Release);
        m_Release = -1;
        if (m_Child > 0)
            ::waitpid(m_Child, nullptr, 0);
        m_Child = -1;
    }

    pid_t m_Child = -1;
    int m_Release = -1;
};

}  // namespace testing_support
