#pragma once
// Serial-port lock files as other programs on the machine (terminal programs, fax and dial-out
// daemons) keep them: a file "LCK..<device>" in a shared folder holding the PID of the process
// that has the port, written "%10d\n", or as a 4-byte binary number by older programs. The port
// is refused while that process lives; the lock of one that died is taken over. QtCore only.
#include <QByteArray>
#include <QString>

// The folder lock files live in: /run/lock, else /var/lock.
QString DefaultLockFolder();
// The name of a device's lock file: "LCK.." and the base name of the device after every
// symbolic link is followed, as terminal and dial-out programs name it ("/dev/ttyUSB0" and a
// link to it give "LCK..ttyUSB0", "/dev/pts/3" "LCK..3"). Empty for a path that does not exist.
QString LockFileName(const QString& device);
// QSerialPort keeps a lock of its own while it has a port open: "LCK.." and the port's path as
// it was given (below /dev, or whole), "/" written as "_", in QLockFile's format, in the first
// of its folders that takes it. Other programs do not look for it, and a signal would leave it
// behind. The path of that lock when one holding this process's PID is there; else empty.
QString OwnQSerialPortLock(const QString& portName);
// The PID a lock file's bytes hold: blanks, then the digits (whatever follows them), or
// exactly 4 bytes of a native int. 0 when the bytes are neither.
qint64 LockFilePid(const QByteArray& content);
// Whether a process with this PID exists (kill(pid, 0) fails with ESRCH only for none).
bool ProcessExists(qint64 pid);
// A process's command name (/proc/PID/comm); empty when unknown.
QString ProcessName(qint64 pid);
// The process holding a flock() on the file, from /proc/locks; 0 when none is seen.
qint64 FlockHolder(const QString& path);

// The reasons a serial control gives for a port it cannot open.
namespace PortReason {
// "in use by PID 1234 (minicom)", or without the name when it is unknown.
QString inUseBy(qint64 pid);
// "in use by another program": held, but by whom cannot be seen.
QString inUse();
// "not permitted (join the dialout group)", naming the group the device belongs to; "not
// permitted" when the group is unknown.
QString notPermitted(const QString& device);
// "missing"
QString missing();
// "not a serial device": a plain file, a folder or a pipe named as the port.
QString notADevice();
} // namespace PortReason

// The lock file of one port, held from acquire() to release() (or destruction). It is the one
// lock the program keeps for the device: QtSerialControl removes QSerialPort's own. While held,
// its path is also in a fixed table that InstallPortLockCleanup()'s handlers empty on SIGTERM,
// SIGINT and SIGHUP, and that is emptied at exit().
class PortLock {
public:
    explicit PortLock(QString folder = DefaultLockFolder());
    ~PortLock();
    PortLock(const PortLock&) = delete;
    PortLock& operator=(const PortLock&) = delete;

    void setFolder(const QString& folder) { m_folder = folder; }
    QString folder() const { return m_folder; }

    // The PID of another live process whose lock file names the device, or 0; a lock named
    // after the device's path below /dev ("LCK..pts_3") counts too. A stale lock (its process
    // gone, or bytes holding no PID) is removed on the way.
    qint64 holder(const QString& device);
    // Writes this process's lock for the device. Returns 0 when the port is ours: the lock
    // written, or a lock of ours found there, or a folder that takes no file (then nothing is
    // written, silently). Otherwise the PID of the live process that holds the lock.
    qint64 acquire(const QString& device);
    // Removes the lock file, if it still holds this process's PID.
    void release();
    // The lock file held, empty when none.
    QString path() const { return m_path; }

private:
    QString m_folder;
    QString m_path;
    int m_slot = -1;
};

// Makes SIGTERM, SIGINT and SIGHUP remove the held lock files before the process ends by the
// signal as it would have (a signal that was ignored stays ignored), and exit() remove them
// too. For the program's main(), once; later calls do nothing.
void InstallPortLockCleanup();
