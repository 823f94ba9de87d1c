#pragma once
// A serial port on POSIX termios: the small serial kit the port layer (trv::Com)
// builds on. One object is one port; settings may be given before or after open
// and are applied to an open port at once.
//
// Failures are reported by exceptions derived from std::runtime_error (the port
// layer catches them and turns them into its error flag): PortNotOpenedError when
// an operation needs an open port, IOError when the system refuses. Expected
// outcomes (a read that times out, a write that could not finish in time) are
// counts, never exceptions.
//
// Threads: one object is used by one thread at a time.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace trv::serial {

class SerialError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An operation that needs an open port was called on a closed one; the text names
// the operation ("Serial::read").
class PortNotOpenedError : public SerialError {
public:
    using SerialError::SerialError;
};

// The system refused an operation; the text holds the operation and errno's text.
class IOError : public SerialError {
public:
    using SerialError::SerialError;
};

enum class bytesize_t { fivebits = 5, sixbits = 6, sevenbits = 7, eightbits = 8 };
enum class parity_t { none, odd, even };
enum class stopbits_t { one = 1, two = 2 };
enum class flowcontrol_t { none, software, hardware };

// Time-outs in milliseconds, with the meaning the port layer's settings were made
// for (the Windows communication time-outs):
// - a read waits at most readConstant + readMultiplier * (bytes asked for); when
//   that total is 0 it returns at once with what has arrived. interByte ends a
//   read when that long passes between two bytes once some have come; max() is off.
// - a write waits at most writeConstant + writeMultiplier * (bytes given); a total
//   of 0 means no limit: the write returns when every byte is taken (or fails).
struct Timeout {
    static constexpr uint32_t max() { return std::numeric_limits<uint32_t>::max(); }
    uint32_t interByte = 0;
    uint32_t readConstant = 0;
    uint32_t readMultiplier = 0;
    uint32_t writeConstant = 0;
    uint32_t writeMultiplier = 0;
};

class Serial {
public:
    // A closed port without a name: 9600 baud, 8 data bits, no parity, one stop
    // bit, no flow control, all time-outs zero.
    Serial();
    // Closes the port when it is open; never throws.
    ~Serial();
    Serial(const Serial&) = delete;
    Serial& operator=(const Serial&) = delete;

    // The device path ("/dev/ttyUSB0"); takes effect at the next open.
    void setPort(const std::string& port) { m_port = port; }
    const std::string& getPort() const { return m_port; }

    // Opens the named device for reading and writing, without making it the
    // controlling terminal, in raw mode with the current settings. Throws IOError
    // (no such device, no permission, not a terminal, unsupported baud rate) and
    // leaves the port closed then. Opening an open port reopens it.
    // keepLineSettings: take speed, character size, parity, stop bits and flow
    // control as the system has them (only raw mode is set); the setters below
    // then apply all of the object's settings again.
    void open(bool keepLineSettings = false);
    bool isOpen() const { return m_fd >= 0; }
    // Releases the device; the descriptor is gone even when the system reports a
    // failure, which is thrown as IOError afterwards. A closed port is left alone.
    void close();

    // Reads up to size bytes under the read time-outs; returns how many came.
    size_t read(uint8_t* buffer, size_t size);
    // Writes under the write time-outs; returns how many bytes were taken (fewer
    // than size only when the time-out or a set cancel flag ended the write).
    // While the cutter holds the line off, the flag is looked at every 0.1 s.
    size_t write(const uint8_t* data, size_t size, const std::atomic<bool>* cancel = nullptr);
    // Waits until everything written has left the port; false when a set cancel
    // flag ended the wait first (looked at every 0.1 s).
    bool flush(const std::atomic<bool>* cancel = nullptr);
    // Drops what was written and has not left the port yet, so that a close
    // does not wait for a line that the cutter holds off.
    void discardOutput();
    // Drops what has arrived and not been read.
    void flushInput();

    void setBaudrate(uint32_t baud);
    uint32_t getBaudrate() const { return m_baud; }
    void setBytesize(bytesize_t size);
    bytesize_t getBytesize() const { return m_bytesize; }
    void setParity(parity_t parity);
    parity_t getParity() const { return m_parity; }
    void setStopbits(stopbits_t stopbits);
    stopbits_t getStopbits() const { return m_stopbits; }
    void setFlowcontrol(flowcontrol_t flow);
    flowcontrol_t getFlowcontrol() const { return m_flow; }
    void setTimeout(const Timeout& timeout) { m_timeout = timeout; }
    const Timeout& getTimeout() const { return m_timeout; }

    // Sets the RTS, CTS, DTR and DSR modem lines in one request (TIOCMSET); the
    // system's answer is ignored, as drivers differ in which lines they let the
    // host set. Throws PortNotOpenedError("Serial::setRTS") on a closed port.
    void setRTSCTSDTRDSR(bool rts, bool cts, bool dtr, bool dsr);

private:
    // Writes the settings into the open terminal; throws IOError.
    void reconfigure(bool keepLineSettings = false);

    std::string m_port;
    int m_fd = -1;
    uint32_t m_baud = 9600;
    bytesize_t m_bytesize = bytesize_t::eightbits;
    parity_t m_parity = parity_t::none;
    stopbits_t m_stopbits = stopbits_t::one;
    flowcontrol_t m_flow = flowcontrol_t::none;
    Timeout m_timeout;
};

} // namespace trv::serial
