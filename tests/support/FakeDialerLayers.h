#pragma once

#include "dialer/ISerialPortOpener.h"
#include "dialer/ITelephony.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tellaro::test {

// Serial ports that record what happens to them, in order, into one event
// list ("open COM3", "write <bytes>", "close"), so a test can interleave
// them with the message boxes.
class FakeSerialPortOpener : public ISerialPortOpener
{
public:
    explicit FakeSerialPortOpener(std::vector<std::string>& events)
        : m_events(events)
    { }

    std::unique_ptr<ISerialPort> Open(const std::string& portName) override
    {
        m_events.push_back("open " + portName);
        if (!opens)
            return nullptr;
        return std::make_unique<Port>(*this);
    }

    // The devices the ports lead to (port name -> real path); a port not
    // listed has none.
    std::string RealDevicePath(const std::string& portName) const override
    {
        const auto found = devices.find(portName);
        return found == devices.end() ? std::string() : found->second;
    }

    bool opens = true;
    bool writesSucceed = true;
    int openPorts = 0;
    std::map<std::string, std::string> devices;

private:
    class Port : public ISerialPort
    {
    public:
        explicit Port(FakeSerialPortOpener& owner)
            : m_owner(owner)
        {
            ++m_owner.openPorts;
        }
        ~Port() override { Close(); }
        bool Write(std::string_view bytes) override
        {
            m_owner.m_events.push_back("write " + std::string(bytes));
            return !m_closed && m_owner.writesSucceed;
        }
        void Close() override
        {
            if (m_closed)
                return;
            m_closed = true;
            --m_owner.openPorts;
            m_owner.m_events.push_back("close");
        }

    private:
        FakeSerialPortOpener& m_owner;
        bool m_closed = false;
    };

    std::vector<std::string>& m_events;
};

// A telephony service that answers every request with a set reply code and
// records the requests.
class FakeTelephony : public ITelephony
{
public:
    struct Request
    {
        std::string destAddress, appName, calledParty, comment;
    };

    long RequestMakeCall(const std::string& destAddress, const std::string& appName,
        const std::string& calledParty, const std::string& comment) override
    {
        requests.push_back({ destAddress, appName, calledParty, comment });
        return reply;
    }

    long reply = TapiReplyOk;
    std::vector<Request> requests;
};

} // namespace tellaro::test
