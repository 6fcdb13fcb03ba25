// Private to the library: work handed to the thread of a Qt object as a
// posted event, which that thread's event loop delivers to the object's
// customEvent(), while the calling thread waits for the result or goes on.
//
// A posted event is the one means that Qt 4, 5 and 6 share: no functor
// calls, no signal connections, no moc. The hand-over is made of atomics,
// since Qt's own locks are invisible to the C++ memory model and to a race
// detector: the caller yields for a short while and only then sleeps, on a
// semaphore that serves as the alarm clock alone. A semaphore keeps its
// count, so a release that comes before the sleep is not lost.
#ifndef MF_ETHERNET_POSTED_CALL_H
#define MF_ETHERNET_POSTED_CALL_H

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QSemaphore>

#include <atomic>
#include <memory>
#include <thread>
#include <utility>

namespace mf {

// An event that carries work, of a type registered for the application.
// The receiver calls deliver() on its own thread; Qt deletes the event afterwards, or undelivered when the
// receiver or the application goes first.
class PostedTask : public QEvent {
public:
    PostedTask() : QEvent(taskType()) {}
    ~PostedTask() override { (void)published_.load(std::memory_order_acquire); }
    PostedTask(const PostedTask &) = delete;
    PostedTask &operator=(const PostedTask &) = delete;

    static QEvent::Type taskType()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    // Called by the receiver's customEvent().
    void deliver()
    {
        (void)published_.load(std::memory_order_acquire);
        run();
    }

    // Orders what the caller wrote into the task before what the receiving
    // thread reads of it and before its deletion there.
    void publish() { published_.store(true, std::memory_order_release); }

protected:
    virtual void run() = 0;

private:
    std::atomic<bool> published_{false};
};

// Posts task to receiver and returns at once; the receiver's thread owns it.
inline void postTask(QObject *receiver, std::unique_ptr<PostedTask> task)
{
    task->publish();
    QCoreApplication::postEvent(receiver, task.release());
}

// What a waiting caller and its posted call share; it lives as long as
// either holds it.
template <typename Result>
struct CallOutcome {
    void finish()
    {
        done.store(true, std::memory_order_release);
        woken.release();
    }
    Result result{};
    std::atomic<bool> done{false};
    QSemaphore woken;
};

template <typename Op>
class PostedCall : public PostedTask {
public:
    using Result = decltype(std::declval<Op &>()());
    using Outcome = CallOutcome<Result>;

    PostedCall(Op op, std::shared_ptr<Outcome> outcome)
        : op_(std::move(op)), outcome_(std::move(outcome)) {}
    // Ends the wait whether the call ran or was discarded undelivered.
    ~PostedCall() override { outcome_->finish(); }

protected:
    void run() override { outcome_->result = op_(); }

private:
    Op op_;
    std::shared_ptr<Outcome> outcome_;
};

// Runs op on receiver's thread, which must be another than the caller's and
// run an event loop that delivers PostedTask events to receiver's customEvent(),
// and returns op's result once it has run.
template <typename Op>
auto runPosted(QObject *receiver, Op op) -> decltype(op())
{
    using Call = PostedCall<Op>;
    auto outcome = std::make_shared<typename Call::Outcome>();
    postTask(receiver, std::make_unique<Call>(std::move(op), outcome));
    // An answer usually comes within microseconds: yield first, sleep after.
    constexpr int kYields = 200;
    for (int i = 0; i < kYields && !outcome->done.load(std::memory_order_acquire); ++i)
        std::this_thread::yield();
    while (!outcome->done.load(std::memory_order_acquire))
        outcome->woken.acquire();
    return std::move(outcome->result);
}

} // namespace mf

#endif
