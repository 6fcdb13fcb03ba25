// Classes with the names and member shapes of Qt 4's QObject and QIODevice,
// built into small DLLs under each calling convention: mfabi must read them
// as it reads a real QtCore4.dll.
// A test build may give blockSignals a convention of its own, so that the
// evidence disagrees.
#ifndef MF_BLOCK_SIGNALS_CALL
#define MF_BLOCK_SIGNALS_CALL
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

class __declspec(dllexport) QIODevice : public QObject {
public:
    bool isOpen() const;
    bool isReadable() const;
    bool isWritable() const;
    long long read(char *data, long long maxSize);
    long long write(const char *data, long long size);
};

QThread *QObject::thread() const
{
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
    return d_ptr->openMode != 0;
}

bool QIODevice::isReadable() const
{
    return (d_ptr->openMode & 1) != 0;
}

bool QIODevice::isWritable() const
{
    return (d_ptr->openMode & 2) != 0;
}

long long QIODevice::read(char *data, long long maxSize)
{
    if (maxSize <= 0 || !isReadable())
        return -1;
    data[0] = 0;
    return 1;
}

long long QIODevice::write(const char *data, long long size)
{
    if (!isWritable())
        return -1;
    return data[0] == 0 ? 0 : size;
}
