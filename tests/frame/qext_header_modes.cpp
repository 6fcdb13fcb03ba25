// QextSerialPort.h in every C++ the build's Qt allows: a host's port class
// derived from it, with every pure function given, handed to the exports.
// Compiled, never run.
#include "QextSerialPort.h"
#include "MacroFunction.h"

namespace {

// The functions carry no override mark. One whose signature drifts from a pure function of the
// base leaves this class abstract, and the object made in mfQextHeaderModes() then stops the
// compilation.
class HostPort : public QextSerialPort {
public:
    void setBaudRate(BaudRateType rate) { m_settings.baudRate = rate; }
    void setDataBits(DataBitsType bits) { m_settings.dataBits = bits; }
    void setParity(ParityType parity) { m_settings.parity = parity; }
    void setStopBits(StopBitsType bits) { m_settings.stopBits = bits; }
    void setFlowControl(FlowType flow) { m_settings.flowControl = flow; }
    void setTimeout(ulong sec, ulong millisec)
    {
        m_settings.timeoutSec = sec;
        m_settings.timeoutMillisec = millisec;
    }
    bool open(OpenMode mode) { return QIODevice::open(mode); }
    void close() { QIODevice::close(); }
    void flush() {}
    qint64 size() const { return 0; }
    using QextSerialBase::bytesAvailable;
    // Declared alone, this non-const overload would hide the inherited const one; the using line
    // above keeps both in reach.
    qint64 bytesAvailable() { return 0; }
    void ungetChar(char) {}
    void translateError(ulong error) { m_lastError = error; }
    void setDtr(bool) {}
    void setRts(bool) {}
    ulong lineStatus() { return ulong(LS_CTS) | ulong(LS_DTR); }

protected:
    qint64 readData(char *, qint64) { return 0; }
    qint64 writeData(const char *, qint64 maxSize) { return maxSize; }
};

} // namespace

int mfQextHeaderModes();

int mfQextHeaderModes()
{
    HostPort port;
    // Through a const reference the non-const overload cannot be chosen, so the sum below calls
    // QIODevice's const bytesAvailable().
    const QIODevice &device = port;
    PortSettings defaults;
    MF_comByteAvailable_FN available = comByteAvailable;
    // The derived pointer must convert to the export's parameter without a cast, and plain zeros
    // serve as null pointers in older C++ too.
    return int(available(&port, 0, 0) + device.bytesAvailable() + defaults.baudRate);
}
