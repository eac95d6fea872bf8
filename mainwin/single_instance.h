#pragma once
// TSingleInstance: keeps one copy of the show program running per user. The
// first copy holds an flock lock on a file in the user's private runtime
// folder and listens on a local socket beside it; both are named from the
// guard's name and the application title (lower case, so titles match
// without regard to case). A later copy finds the lock held, asks the
// holder over the socket to bring its window forward and ends once the
// holder has answered. A holder that does not answer within the time given
// (hung, or not a show program at all) lets the later copy start normally.
//
// The lock dies with its process, so a lock file left behind by a crash
// blocks nothing; the socket file left beside it is replaced by the next
// first copy.
//
// Threads: Check, the destructor and OnActivate belong to the main thread;
// a listener thread accepts the later copies and hands each request to the
// main thread, which answers after OnActivate has run.

#include "platform/main_thread.h"
#include "platform/worker_thread.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace mainwin {

class TSingleInstance {
public:
    enum class TOutcome {
        First,  ///< no other copy: this one holds the guard and listens
        Handed, ///< another copy came forward: this one ends at once
        Alone,  ///< another copy holds the guard but did not answer: start without it
    };

    /// Name: the guard's name ("SemaphoreName"); Title: the application's
    /// title. Folder: where the lock and the socket live (by default the
    /// private runtime folder).
    TSingleInstance(std::string Name, std::string Title, std::filesystem::path Folder = {});
    /// Stops listening, removes the socket and lets go of the lock.
    ~TSingleInstance();
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    /// Takes the guard, or asks its holder to come forward and waits up to
    /// AnswerMs for the answer. A folder that cannot be made private, or a
    /// lock that cannot be taken for another reason, gives Alone.
    TOutcome Check(int32_t AnswerMs = 1000);

    /// Runs on the main thread when a later copy asks the holder to come
    /// forward (restore, raise and activate its window).
    std::function<void()> OnActivate;

    const std::filesystem::path& LockPath() const { return m_lockPath; }
    const std::filesystem::path& SocketPath() const { return m_socketPath; }
    /// Requests answered so far.
    int32_t Activations() const { return m_activations; }

private:
    bool listen();
    void listenLoop();
    void serve(int Client);
    void answer(int Client);
    TOutcome askHolder(int32_t AnswerMs) const;

    std::string m_title; // lower case
    std::filesystem::path m_lockPath;
    std::filesystem::path m_socketPath;
    int m_lockFd = -1;
    int m_listenFd = -1;
    int m_wakeFd = -1;
    int32_t m_activations = 0;
    platform::WorkerThread m_listener;
    std::mutex m_clientsLock;
    std::vector<int> m_clients; // accepted, waiting for the main thread's answer
    platform::MainThreadToken m_token;
};

} // namespace mainwin
