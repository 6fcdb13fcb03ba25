// Classes with the names and member shapes of Qt 4's QObject and QIODevice,
// built into small DLLs under each calling convention: mfabi must read them
// as it reads a real QtCore4.dll.
// A test build may give blockSignals a convention of its own, so that the
// evidence disagrees.
#ifndef MF_BLOCK_SIGNALS_CALL
#define MF_BLOCK_SIGNALS_CALL
#endif

// A test build may make each function that reads this realign the stack
// through a register (an aligned local beside a variable-sized one), as
// GCC does where it keeps vectors on the stack at -O3 -march=haswell.
#ifdef MF_REALIGN
__attribute__((noinline)) void mfUse(void *a, void *b)
{
    asm volatile("" : : "r"(a), "r"(b) : "memory");
}
#define MF_REALIGNED_FRAME()                                                                      \
    alignas(32) char aligned[32];                                                                  \
    mfUse(aligned, __builtin_alloca(d_ptr->openMode & 15))
#else
#define MF_REALIGNED_FRAME()
#endif

class QThread;

struct QThreadData {
    int ref;
    QThread *thread;
};

struct QObjectData {
    void *q_ptr;
    void *parent;
    unsigned wasDeleted : 1;
    unsigned blockSig : 1;
    unsigned unused : 30;
    QThreadData *threadData;
    int openMode;
};

class __declspec(dllexport) QObject {
public:
    QThread *thread() const;
    bool MF_BLOCK_SIGNALS_CALL blockSignals(bool block);

protected:
    void *vtablePlace;
    QObjectData *d_ptr;
};

// Returned by value as Qt's QString is: its destructor makes the caller
// pass a hidden pointer, which the callee's return pops in both
// conventions (ret $4).
struct Text {
    Text() : d(nullptr) {}
    ~Text();
    void *d;
};

Text::~Text()
{
    asm volatile("" : : "r"(d) : "memory");
}

class __declspec(dllexport) QIODevice : public QObject {
public:
    Text errorString() const;
    bool isOpen() const;
    bool isReadable() const;
    bool isWritable() const;
    long long read(char *data, long long maxSize);
    long long write(const char *data, long long size);
};

QThread *QObject::thread() const
{
    MF_REALIGNED_FRAME();
    return d_ptr->threadData->thread;
}

bool MF_BLOCK_SIGNALS_CALL QObject::blockSignals(bool block)
{
    const bool previous = d_ptr->blockSig;
    d_ptr->blockSig = block;
    return previous;
}

bool QIODevice::isOpen() const
{
    MF_REALIGNED_FRAME();
    return d_ptr->openMode != 0;
}

bool QIODevice::isReadable() const
{
    MF_REALIGNED_FRAME();
    return (d_ptr->openMode & 1) != 0;
}

bool QIODevice::isWritable() const
{
    MF_REALIGNED_FRAME();
    return (d_ptr->openMode & 2) != 0;
}

long long QIODevice::read(char *data, long long maxSize)
{
    if (maxSize <= 0 || !isReadable())
        return -1;
    data[0] = 0;
    return 1;
}

// Between read() and write(): a walk that runs on past the end of read()
// finds its ret $4.
Text QIODevice::errorString() const
{
    Text text;
    text.d = d_ptr->q_ptr;
    return text;
}

long long QIODevice::write(const char *data, long long size)
{
    if (!isWritable())
        return -1;
    return data[0] == 0 ? 0 : size;
}
