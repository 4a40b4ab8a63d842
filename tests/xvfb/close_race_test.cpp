// Closing the window while the program waits on its events, with the X server made to see
// SDL's wake-up message only after the window is gone.
//
// While SDL_WaitEvent blocks, SDL answers every event it queues (the close request among
// them) by sending a wake-up client message to the program's window over a second X
// connection of its own. The window is destroyed on the first connection straight after. If
// the server carries out the destruction first, it rejects the wake-up with BadWindow, and
// Xlib's default handler ends the program with status 1. Left to chance this happens to a
// close now and then on a busy machine. Here the program reaches the server through a relay
// that holds back whatever its later connections send once the close is due, until its first
// connection (the one that owns the window) has closed: the server then always meets the
// wake-up after the destruction.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/console_text.h"
#include "x_session.h"

namespace {

using std::chrono::seconds;
using xvfb::Clock;
using xvfb::milliseconds;
using xvfb::Process;

// The local socket of display number `display`, in the abstract namespace where Xlib looks
// first. Binding it there needs no file and cannot race with a server starting elsewhere.
socklen_t displayAddress(int display, sockaddr_un* address) {
  std::memset(address, 0, sizeof(*address));
  address->sun_family = AF_UNIX;
  const std::string name = "/tmp/.X11-unix/X" + std::to_string(display);
  std::memcpy(address->sun_path + 1, name.data(), name.size());
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

// A display of its own that passes every connection on to an X server, byte for byte, until
// holdLaterConnections() is called. From then on, what any connection but the oldest one
// still open (the one that owns the window; a look-up made before the window opened has come
// and gone) sends to the server is kept back, and released once that one has closed.
class HoldingRelay {
 public:
  explicit HoldingRelay(const std::string& serverDisplay) {
    if (serverDisplay.size() < 2 || serverDisplay[0] != ':')
      throw std::runtime_error("unexpected display name " + serverDisplay);
    serverNumber_ = std::stoi(serverDisplay.substr(1));
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener_ < 0)
      throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    for (int display = 700 + ::getpid() % 200; display < 2000 && number_ < 0; display++) {
      sockaddr_un address;
      const socklen_t length = displayAddress(display, &address);
      if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) == 0)
        number_ = display;
    }
    if (number_ < 0 || ::listen(listener_, 8) != 0) {
      ::close(listener_);
      throw std::runtime_error("no free display number for the relay");
    }
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
      ::close(listener_);
      throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    thread_ = std::thread([this] { run(); });
  }

  ~HoldingRelay() {
    stop_ = true;
    poke();
    thread_.join();
    for (Link& link : links_) {
      ::close(link.client);
      ::close(link.server);
    }
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
  }

  HoldingRelay(const HoldingRelay&) = delete;
  HoldingRelay& operator=(const HoldingRelay&) = delete;

  std::string displayName() const {
    std::string name = std::to_string(number_);
    name.insert(name.begin(), ':');  // not ":" + ..., which trips a false -Wrestrict in GCC 12
    return name;
  }
  int connections() const { return accepted_; }
  // Bytes that a later connection sent while they were being held back.
  long heldBytes() const { return held_; }

  void holdLaterConnections() {
    holding_ = true;
    poke();
  }

 private:
  struct Link {
    int index;
    int client;
    int server;
    std::string toServer;
    std::string toClient;
    bool clientDone = false;  // the client has closed its end
    bool serverDone = false;  // likewise the server
  };

  void poke() {
    const char byte = 0;
    [[maybe_unused]] const ssize_t ignored = ::write(wake_[1], &byte, 1);
  }

  bool heldBack(const Link& link) const {
    return holding_ && mainIndex_ >= 0 && link.index != mainIndex_ && !mainClosed_;
  }

  int connectToServer() const {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address;
    const socklen_t length = displayAddress(serverNumber_, &address);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0) {
      ::fcntl(fd, F_SETFL, O_NONBLOCK);
      return fd;
    }
    if (fd >= 0)
      ::close(fd);
    return -1;
  }

  // Reads what fd has into buffer; false at the end of the stream or on an error.
  static bool readInto(int fd, std::string& buffer) {
    char chunk[65536];
    for (;;) {
      const ssize_t got = ::read(fd, chunk, sizeof chunk);
      if (got > 0) {
        buffer.append(chunk, static_cast<std::size_t>(got));
        continue;
      }
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return true;
      if (got < 0 && errno == EINTR)
        continue;
      return false;
    }
  }

  // Writes as much of buffer to fd as it takes now; false on an error. A peer that has gone
  // must not raise SIGPIPE in the test process.
  static bool writeFrom(int fd, std::string& buffer) {
    while (!buffer.empty()) {
      const ssize_t put = ::send(fd, buffer.data(), buffer.size(), MSG_NOSIGNAL);
      if (put > 0) {
        buffer.erase(0, static_cast<std::size_t>(put));
        continue;
      }
      if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return true;
      if (put < 0 && errno == EINTR)
        continue;
      return false;
    }
    return true;
  }

  void run() {
    while (!stop_) {
      // Links stay in the order they were accepted: the first is the oldest still open.
      if (holding_ && mainIndex_ < 0 && !links_.empty())
        mainIndex_ = links_.front().index;
      std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
      for (const Link& link : links_) {
        const short toClient = link.toClient.empty() ? 0 : POLLOUT;
        const short toServer = link.toServer.empty() || heldBack(link) ? 0 : POLLOUT;
        // An end that has closed is left out (a negative descriptor): it would report its
        // hang-up again and again.
        fds.push_back(
            {link.clientDone ? -1 : link.client, static_cast<short>(POLLIN | toClient), 0});
        fds.push_back(
            {link.serverDone ? -1 : link.server, static_cast<short>(POLLIN | toServer), 0});
      }
      if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
        return;
      if (fds[0].revents != 0) {
        char drain[64];
        while (::read(wake_[0], drain, sizeof drain) > 0) {
        }
      }
      const std::size_t polled = links_.size();
      for (std::size_t i = 0; i < polled; i++) {
        Link& link = links_[i];
        const short clientEvents = fds[2 + 2 * i].revents;
        const short serverEvents = fds[3 + 2 * i].revents;
        if (!link.clientDone && (clientEvents & (POLLIN | POLLHUP | POLLERR))) {
          const std::size_t before = link.toServer.size();
          link.clientDone = !readInto(link.client, link.toServer);
          if (heldBack(link))
            held_ += static_cast<long>(link.toServer.size() - before);
        }
        if (!link.serverDone && (serverEvents & (POLLIN | POLLHUP | POLLERR)))
          link.serverDone = !readInto(link.server, link.toClient);
        if (!link.serverDone && !heldBack(link) && !writeFrom(link.server, link.toServer))
          link.serverDone = true;
        if (!link.clientDone && !writeFrom(link.client, link.toClient))
          link.clientDone = true;
      }
      // New connections join only now, after the ones that were polled.
      if (fds[1].revents & POLLIN)
        accept();
      // A connection ends when its client has gone and all it sent has been passed on, or
      // when the server has gone and all it sent has been passed back.
      for (std::size_t i = 0; i < links_.size();) {
        Link& link = links_[i];
        const bool over = (link.clientDone && (link.toServer.empty() || link.serverDone)) ||
                          (link.serverDone && (link.toClient.empty() || link.clientDone));
        if (!over) {
          i++;
          continue;
        }
        if (link.index == mainIndex_)
          mainClosed_ = true;
        ::close(link.client);
        ::close(link.server);
        links_.erase(links_.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }

  void accept() {
    for (;;) {
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (client < 0)
        return;
      const int server = connectToServer();
      if (server < 0) {
        ::close(client);
        continue;
      }
      links_.push_back(Link{accepted_++, client, server, {}, {}});
    }
  }

  int serverNumber_ = -1;
  int number_ = -1;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  std::vector<Link> links_;  // used by the relay's thread only
  int mainIndex_ = -1;       // likewise: the link that owns the window, once holding
  bool mainClosed_ = false;  // likewise
  std::atomic<int> accepted_{0};
  std::atomic<long> held_{0};
  std::atomic<bool> holding_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(CloseRaceTest, ClosingDuringTheClickWaitEndsCleanlyWhenTheWakeUpComesLate) {
  std::string why;
  xvfb::XServer* server = xvfb::sharedServer(&why);
  ASSERT_NE(server, nullptr) << why;
  HoldingRelay relay(server->displayName());
  xvfb::TempDir dir;
  std::filesystem::copy_file(std::string(QUILLO_XVFB_FIXTURES) + "/solvable-7x5.txt",
                             dir.path() + "/quillo-puzzle.txt");
  Process program(Process::Options{
      {QUILLO_PROGRAM},
      xvfb::cleanEnvironment({"DISPLAY=" + relay.displayName(), "QUILLO_PAUSE_SCALE=0"}),
      dir.path(),
      "",
      -1});
  const auto describe = [&] {
    return "\n  stdout: \"" + program.out() + "\"\n  stderr: \"" + program.err() + "\"";
  };

  ASSERT_TRUE(program.waitUntil([&] { return program.out() == GREETING + PROMPT; }, seconds(15)))
      << "no prompt" << describe();
  const auto window = server->findWindowNamed("Quillo", seconds(10));
  ASSERT_TRUE(window.has_value()) << "no visible window titled Quillo";
  // Asleep: blocked in the click wait, where a close request sets off the wake-up.
  ASSERT_TRUE(program.waitUntilIdle(milliseconds(50), seconds(5))) << describe();
  ASSERT_GE(relay.connections(), 2)
      << "the program holds a single X connection: the race this test recreates needs two";

  relay.holdLaterConnections();
  ASSERT_TRUE(server->requestClose(*window));
  const auto status = program.waitForExit(seconds(10));
  ASSERT_TRUE(status.has_value()) << "still running after the close request" << describe();
  EXPECT_TRUE(status->exited && status->code == 0) << status->describe() << describe();
  EXPECT_EQ(program.err(), "");
  // The close ends the prompt's line, still open at the click wait.
  EXPECT_EQ(program.out(), GREETING + PROMPT + "\n");
  EXPECT_GT(relay.heldBytes(), 0)
      << "nothing was sent on a later connection after the close request, so the wake-up this "
         "test delays never happened";
}

}  // namespace
