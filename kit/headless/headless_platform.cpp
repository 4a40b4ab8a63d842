// The headless platform: windows that record into a log and answer from a script.
// Supplies: every present, title, pause, error box and step mark logged; scripted events; a
// clock moved by the timed waits; the test's desktop scale. Lacks: a screen.
#include "kit/headless/headless_platform.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "kit/error.h"
#include "kit/paced_clock_window.h"

namespace kit {
namespace {

class HeadlessWindow : public PacedClockWindow {
 public:
  explicit HeadlessWindow(std::shared_ptr<HeadlessLog> log) : log_(std::move(log)) {
    log_->windowsOpened++;
  }
  ~HeadlessWindow() override { log_->windowsClosed++; }

  void present(const Image& image, const PixelRect& changed) override {
    // Before the copy below, so that however long it takes the pause is measured in full.
    presented();
    log_->presents++;
    log_->changedRects.push_back(changed);
    log_->lastShown = std::make_unique<Image>(image);
  }

  bool resize(int, int) override { return true; }

  // The script stands for events still to come, so there is nothing pending to drop.
  void discardPendingInput() override {}

  void setTitle(const std::string& title) override {
    log_->titles.push_back(title);
    log_->titlePauseCounts.push_back(log_->pauses.size());
  }

  void showStepPosition(long position, long reached) override {
    log_->stepPosition = position;
    log_->stepsReached = reached;
  }

  void markStep(long step, int mark) override { log_->stepMarks.emplace_back(step, mark); }

  WindowEvent nextEvent(std::optional<Clock::time_point> deadline) override {
    if (log_->onWait)
      log_->onWait(deadline.has_value());
    if (!log_->script.empty()) {
      const WindowEvent event = log_->script.front();
      log_->script.pop_front();
      if (event.kind == WindowEvent::TIMED_OUT && deadline)
        recordPause(*deadline);
      return event;
    }
    if (!deadline)
      raiseError("headless window: waiting for an event that will never come");
    recordPause(*deadline);
    return {WindowEvent::TIMED_OUT};
  }

 private:
  // A wait that runs out takes the window's clock to its deadline.
  void recordPause(Clock::time_point deadline) {
    log_->pauses.push_back(std::round(runOut(deadline) * 1000) / 1000);
  }

  // Shared, so that a window outliving its platform still has a log to write to.
  std::shared_ptr<HeadlessLog> log_;
};

class HeadlessPlatform : public Platform {
 public:
  explicit HeadlessPlatform(double desktopScale)
      : log_(std::make_shared<HeadlessLog>()), desktopScale_(desktopScale) {}

  HeadlessLog& log() { return *log_; }

  std::unique_ptr<PlatformWindow> openWindow(int, int, const std::string&) override {
    return std::make_unique<HeadlessWindow>(log_);
  }

  void showErrorBox(const std::string& caption, const std::string& text) override {
    log_->errorBoxes.push_back(caption + "|" + text);
  }

  double desktopScale() override { return desktopScale_; }

 private:
  std::shared_ptr<HeadlessLog> log_;
  double desktopScale_;
};

}  // namespace

HeadlessLog& installHeadlessPlatform(double desktopScale) {
  auto headless = std::make_unique<HeadlessPlatform>(desktopScale);
  HeadlessLog& log = headless->log();
  installPlatform(std::move(headless));
  return log;
}

}  // namespace kit
