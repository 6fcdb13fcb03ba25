// A DLL that holds a host's port class and exports its members, as a host
// that keeps its ports in a DLL of its own does: mfcheck reads the
// conventions of its bytesAvailable(). unrelated.cpp gives the DLL that
// exports none.
class __declspec(dllexport) Win_QextSerialPort {
public:
    virtual ~Win_QextSerialPort();
    virtual long long bytesAvailable();
    long long bytesAvailable() const;

private:
    long long queued_ = 0;
};

Win_QextSerialPort::~Win_QextSerialPort() = default;

long long Win_QextSerialPort::bytesAvailable()
{
    return queued_;
}

long long Win_QextSerialPort::bytesAvailable() const
{
    return queued_ + 1;
}
