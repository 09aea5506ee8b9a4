#pragma once

#include <string>

namespace tellaro {

// What looking at a serial port found, by the rules its opener dials by:
// whether a dial could open it now and, when not, why. Looking sends nothing
// to the device and leaves no lock behind.
struct SerialPortCheck
{
    enum class Finding
    {
        Ready, // a serial device this user can open, held by no other program
        NotChecked, // the opener cannot look without dialling
        NotAPortName, // not "COMn"
        Missing, // nothing is there (or a link leads nowhere)
        NotADevice, // a file, a folder, anything but a character device
        NoAccess, // this user may not open it
        NoHardware, // the device file is there, but no serial port behind it
        HeldByLockFile, // a UUCP lock file names a live process
        HeldByProgram, // another program has it open for itself
        NotATerminal, // a character device, but no serial port (/dev/null)
        CannotOpen, // the system refused it for another reason (systemError)
    };

    Finding finding = Finding::NotChecked;
    // The path the port name stands for ("/dev/ttyS2", the program folder's
    // "COM3" entry, "\\.\COM3").
    std::string path;
    // Where a link at path leads (the target as written), empty when path is
    // no link.
    std::string linkTarget;
    // path with every link resolved, when it leads to something.
    std::string device;
    // HeldByLockFile: the lock file and the process it names.
    std::string lockFile;
    long holder = 0;
    // NoAccess: the group the device belongs to, when the system names one.
    std::string group;
    // NoAccess, CannotOpen, NoHardware: the system's words for the refusal.
    std::string systemError;
};

} // namespace tellaro
