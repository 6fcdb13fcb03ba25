// Private to the library: a call run on the thread of a Qt object, whose
// event loop picks it up, while the calling thread waits for its result.
//
// Qt's BlockingQueuedConnection would do, but it hands the call over through
// its own semaphore, which neither the C++ memory model nor a race detector
// sees, and the waiting thread sleeps even when the answer is microseconds
// away. Here the hand-over is made of atomics: the caller yields for a short
// while and only then sleeps, on a semaphore that serves as the alarm clock
// alone. (libstdc++'s atomic wait can miss a wake-up where it has no futex,
// as on Windows.)
#ifndef MF_ETHERNET_POSTED_CALL_H
#define MF_ETHERNET_POSTED_CALL_H

#include <QMetaObject>
#include <QObject>
#include <QSemaphore>

#include <atomic>
#include <memory>
#include <thread>
#include <utility>

namespace mf {

template <typename Op>
class PostedCall {
public:
    using Result = decltype(std::declval<Op &>()());

    // What the caller and the posted call share; it lives as long as either
    // holds it.
    struct State {
        explicit State(Op o) : op(std::move(o)) {}
        void finish()
        {
            done.store(true, std::memory_order_release);
            woken.release();
        }
        Op op;
        Result result{};
        std::atomic<bool> done{false};
        QSemaphore woken;
    };

    explicit PostedCall(std::shared_ptr<State> state)
        : ticket_(std::make_shared<Ticket>(std::move(state)))
    {
        handOver_.store(true, std::memory_order_release);
    }
    // Qt copies the call into storage of its own, which the other thread
    // reads and either thread may free: handOver_ orders the copying before
    // the reading, and the reading before the freeing.
    PostedCall(const PostedCall &other) : ticket_(other.ticket_)
    {
        handOver_.store(true, std::memory_order_release);
    }
    ~PostedCall() { (void)handOver_.load(std::memory_order_acquire); }
    PostedCall &operator=(const PostedCall &) = delete;

    void operator()() const
    {
        (void)handOver_.load(std::memory_order_acquire);
        State &state = *ticket_->state;
        state.result = state.op();
        handOver_.store(true, std::memory_order_release);
    }

private:
    // Ends the wait once the last copy of the call is gone, whether it ran
    // or was discarded undelivered (an application shutting down).
    struct Ticket {
        explicit Ticket(std::shared_ptr<State> s) : state(std::move(s)) {}
        ~Ticket() { state->finish(); }
        Ticket(const Ticket &) = delete;
        Ticket &operator=(const Ticket &) = delete;
        std::shared_ptr<State> state;
    };

    std::shared_ptr<Ticket> ticket_;
    mutable std::atomic<bool> handOver_{false};
};

// Runs op on context's thread, which must be another than the caller's and
// run an event loop, and returns op's result once it has run.
template <typename Op>
auto runPosted(QObject *context, Op op) -> decltype(op())
{
    using Call = PostedCall<Op>;
    auto state = std::make_shared<typename Call::State>(std::move(op));
    QMetaObject::invokeMethod(context, Call(state), Qt::QueuedConnection);
    // An answer usually comes within microseconds: yield first, sleep after.
    constexpr int kYields = 200;
    for (int i = 0; i < kYields && !state->done.load(std::memory_order_acquire); ++i)
        std::this_thread::yield();
    if (!state->done.load(std::memory_order_acquire)) {
        state->woken.acquire();
        (void)state->done.load(std::memory_order_acquire);
    }
    return std::move(state->result);
}

} // namespace mf

#endif
