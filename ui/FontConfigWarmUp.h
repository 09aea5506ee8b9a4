#pragma once

#include <thread>

namespace tellaro::ui {

// Reads the system's font configuration on a second thread while the
// application starts and connects to the display, so that the first text the
// main window measures does not wait for it (some ten milliseconds of parsing
// configuration files on a typical desktop). Where fonts are not configured
// through fontconfig this does nothing.
class FontConfigWarmUp
{
public:
    FontConfigWarmUp();
    ~FontConfigWarmUp();
    FontConfigWarmUp(const FontConfigWarmUp&) = delete;
    FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

    // Waits until the configuration is read. Call before the first widget
    // that shows text is made.
    void Finish();

private:
    std::thread m_thread;
};

} // namespace tellaro::ui
