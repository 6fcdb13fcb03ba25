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
