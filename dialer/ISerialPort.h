#pragma once

#include <string_view>

namespace tellaro {

// A serial port opened for writing only. It is closed at the latest when the
// object goes away.
class ISerialPort
{
public:
    ISerialPort() = default;
    virtual ~ISerialPort() = default;
    // A port is one open device: never copied.
    ISerialPort(const ISerialPort&) = delete;
    ISerialPort& operator=(const ISerialPort&) = delete;

    // Writes the bytes as they are and waits until the device has taken them
    // all. False when the system reports a failure or the device stops taking
    // bytes for longer than the port layer's bound.
    virtual bool Write(std::string_view bytes) = 0;

    // Releases the port; further writes fail. Closing twice does nothing.
    virtual void Close() = 0;
};

} // namespace tellaro
