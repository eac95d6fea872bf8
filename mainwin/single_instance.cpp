/*
 * Keeps one running copy per user with an flock on a lock file and a Unix stream socket beside it.
 * Check tries the lock without blocking. The copy that gets it binds the socket and starts a
 * listener thread: listenLoop accepts each connection, serve reads one request line, and a
 * matching request is recorded in m_clients and posted to the main thread, where answer runs
 * OnActivate and replies. A copy that finds the lock held closes its descriptor, and askHolder
 * connects, sends the request and waits for the reply until a deadline. The destructor wakes the
 * listener through the eventfd, closes any clients still waiting, removes the socket and closes
 * the lock last.
 */
#include "mainwin/single_instance.h"

#include "platform/temp_file.h"
#include "platform/text_encoding.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace mainwin {
namespace fs = std::filesystem;

namespace {

// The request is this word, then the lower-case title and a newline; askHolder counts only this
// exact answer text as Handed.
constexpr const char* RequestWord = "ACTIVATE ";
constexpr const char* AnswerText = "OK\n";

/// A file name part: letters, digits, '.', '-' and '_' stay, the rest
/// becomes '_'.
std::string fileNamePart(const std::string& Text) {
    // Example: "My Show" becomes "My_Show" and "a/b" becomes "a_b", so the result is always one
    // path component.
    std::string Part = Text;
    for (char& c : Part)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_')
            c = '_';
    return Part;
}

bool socketAddress(const fs::path& Path, sockaddr_un& Address) {
    std::memset(&Address, 0, sizeof Address);
    Address.sun_family = AF_UNIX;
    const std::string Text = Path.string();
    // sun_path must also hold the terminating zero, so a path of exactly sizeof sun_path bytes is
    // refused too.
    if (Text.size() >= sizeof Address.sun_path)
        return false;
    std::memcpy(Address.sun_path, Text.c_str(), Text.size() + 1);
    return true;
}

// Leaves Fd at -1, so a second call, as in the destructor after listen gave up, does nothing.
void closeFd(int& Fd) {
    if (Fd >= 0)
        ::close(Fd);
    Fd = -1;
}

// A steady clock, so changes to the wall clock do not move the deadlines.
int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

/// Reads one line (at most Limit bytes) from a socket within TimeoutMs.
std::string readLine(int Fd, size_t Limit, int32_t TimeoutMs) {
    // One byte per recv, so nothing after the newline is consumed. On timeout, error or end of
    // stream it returns what arrived so far, and callers compare the whole line, newline included.
    std::string Line;
    const int64_t Deadline = nowMs() + TimeoutMs;
    while (Line.size() < Limit) {
        const int64_t Left = Deadline - nowMs();
        if (Left <= 0)
            break;
        pollfd P{Fd, POLLIN, 0};
        const int Ready = ::poll(&P, 1, int(Left));
        // After a signal the wait restarts with the time left, not with the full timeout.
        if (Ready < 0 && errno == EINTR)
            continue;
        if (Ready <= 0)
            break;
        char c = 0;
        const ssize_t Got = ::recv(Fd, &c, 1, 0);
        if (Got < 0 && errno == EINTR)
            continue;
        if (Got <= 0)
            break;
        Line += c;
        if (c == '\n')
            break;
    }
    return Line;
}

} // namespace

TSingleInstance::TSingleInstance(std::string Name, std::string Title, fs::path Folder)
    : m_title(platform::AsciiLowerCase(std::move(Title))) {
    // With no folder given and no private runtime folder, both paths stay empty and Check gives
    // Alone without touching the file system.
    if (Folder.empty()) {
        try {
            Folder = platform::privateRuntimeDir();
        } catch (const std::exception&) {
            return; // no private folder: Check gives Alone
        }
    }
    // Example: Name "Guard" and Title "My Show" give "Guard-my_show.lock" and
    // "Guard-my_show.sock".
    const std::string Base = fileNamePart(Name) + "-" + fileNamePart(m_title);
    m_lockPath = Folder / (Base + ".lock");
    m_socketPath = Folder / (Base + ".sock");
}

TSingleInstance::~TSingleInstance() {
    m_token.revoke();
    if (m_listener.joinable()) {
        // The eventfd write makes poll in listenLoop report the wake descriptor, so the loop
        // returns and join does not wait forever.
        const uint64_t One = 1;
        [[maybe_unused]] const ssize_t Written = ::write(m_wakeFd, &One, sizeof One);
        m_listener.join();
    }
    {
        std::lock_guard Lock(m_clientsLock);
        // Copies whose requests were accepted but not answered get end of stream, read an empty
        // answer and start Alone.
        for (int& Client : m_clients)
            closeFd(Client);
        m_clients.clear();
    }
    if (m_listenFd >= 0) {
        closeFd(m_listenFd);
        std::error_code Ec;
        // The socket is removed only if this copy bound it, so a later copy never removes the
        // holder's socket.
        fs::remove(m_socketPath, Ec);
    }
    closeFd(m_wakeFd);
    // The lock goes last: a copy that starts now finds no socket of ours.
    closeFd(m_lockFd);
}

TSingleInstance::TOutcome TSingleInstance::Check(int32_t AnswerMs) {
    if (m_lockPath.empty())
        return TOutcome::Alone;
    // O_NOFOLLOW refuses a symbolic link at the lock path. Any failure to open gives Alone, so the
    // program still starts.
    m_lockFd = ::open(m_lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lockFd < 0)
        return TOutcome::Alone;
    // Non-blocking, so a held lock gives EWOULDBLOCK at once instead of waiting for the holder to
    // end.
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0) {
        // The result of listen is not checked: a holder without a socket still returns First, and
        // later copies reach Alone once their connect attempts run out of time.
        listen();
        return TOutcome::First;
    }
    // errno is read before closeFd, which could change it. Any flock error other than a held lock
    // gives Alone.
    const bool Held = errno == EWOULDBLOCK;
    closeFd(m_lockFd);
    return Held ? askHolder(AnswerMs) : TOutcome::Alone;
}

bool TSingleInstance::listen() {
    sockaddr_un Address{};
    if (!socketAddress(m_socketPath, Address))
        return false;
    // A socket left by a copy that ended without removing it: the lock is
    // ours, so nobody listens there.
    ::unlink(m_socketPath.c_str());
    m_listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_listenFd < 0 || m_wakeFd < 0 ||
        ::bind(m_listenFd, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) != 0 ||
        ::listen(m_listenFd, 4) != 0) {
        closeFd(m_listenFd);
        closeFd(m_wakeFd);
        return false;
    }
    m_listener.start([this] { listenLoop(); });
    return true;
}

void TSingleInstance::listenLoop() {
    for (;;) {
        pollfd P[2] = {{m_listenFd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        if (::poll(P, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Any event on the wake descriptor, even an error, ends the loop. It is checked before
        // accepting, so a pending connection does not delay shutdown.
        if (P[1].revents != 0)
            return;
        if ((P[0].revents & POLLIN) == 0)
            continue;
        const int Client = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        // Requests are served one at a time on this thread; a silent client holds up the next
        // accept for up to 500 ms.
        if (Client >= 0)
            serve(Client);
    }
}

void TSingleInstance::serve(int Client) {
    // The later copy writes its request at once; one that says nothing, or
    // asks for another title, is not answered.
    std::string Line = readLine(Client, 512, 500);
    if (!Line.empty() && Line.back() == '\n')
        Line.pop_back();
    const std::string Word = RequestWord;
    // Example: "ACTIVATE My Show" matches a holder titled "my show". A bare "ACTIVATE" fails the
    // prefix test first, so substr is never reached with a short line.
    if (Line.compare(0, Word.size(), Word) != 0 ||
        platform::AsciiLowerCase(Line.substr(Word.size())) != m_title) {
        ::close(Client);
        return;
    }
    {
        std::lock_guard Lock(m_clientsLock);
        // Recorded so that the destructor can close it if the main thread never answers.
        m_clients.push_back(Client);
    }
    platform::postToMainThread(m_token, [this, Client] { answer(Client); });
}

void TSingleInstance::answer(int Client) {
    {
        std::lock_guard Lock(m_clientsLock);
        // A client the destructor already closed is not found, so answer neither runs OnActivate
        // nor sends on a closed descriptor.
        const auto It = std::find(m_clients.begin(), m_clients.end(), Client);
        if (It == m_clients.end())
            return;
        m_clients.erase(It);
    }
    ++m_activations;
    if (OnActivate)
        OnActivate();
    // MSG_NOSIGNAL keeps a peer that hung up from raising SIGPIPE. A failed send is ignored,
    // because the activation has already run.
    [[maybe_unused]] const ssize_t Sent =
        ::send(Client, AnswerText, std::strlen(AnswerText), MSG_NOSIGNAL);
    ::close(Client);
}

TSingleInstance::TOutcome TSingleInstance::askHolder(int32_t AnswerMs) const {
    sockaddr_un Address{};
    if (!socketAddress(m_socketPath, Address))
        return TOutcome::Alone;
    // One deadline covers both the connect attempts and the wait for the answer.
    const int64_t Deadline = nowMs() + AnswerMs;
    // The holder may have taken the lock a moment ago and not listen yet.
    for (;;) {
        int Fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (Fd < 0)
            return TOutcome::Alone;
        // connect fails while the holder has not yet bound or listened; the loop retries every 20
        // ms until the deadline.
        if (::connect(Fd, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) == 0) {
            const std::string Request = RequestWord + m_title + "\n";
            const bool Sent =
                ::send(Fd, Request.data(), Request.size(), MSG_NOSIGNAL) == ssize_t(Request.size());
            // Example: AnswerMs 1000 with a connect after 300 ms leaves about 700 ms for the
            // answer. A deadline already past gives 0, and readLine then returns at once.
            const std::string Answer =
                Sent ? readLine(Fd, 16, int32_t(std::max<int64_t>(Deadline - nowMs(), 0))) : "";
            ::close(Fd);
            // Anything but exactly "OK\n", including a short or late answer, gives Alone.
            return Answer == AnswerText ? TOutcome::Handed : TOutcome::Alone;
        }
        ::close(Fd);
        if (nowMs() >= Deadline)
            return TOutcome::Alone;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace mainwin
