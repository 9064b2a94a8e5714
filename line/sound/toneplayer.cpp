#include "line/sound/toneplayer.h"

#include "core/clock.h"
#include "platform/audiooutput.h"
#include "platform/pulseaudiooutput.h"

#include <QMetaObject>
#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {
const char noOutputText[] = "No sound output available";
const char outputFailedText[] = "Sound output failed";

// Blocks this long keep a stop, a change of volume and the step signals within about 10 ms of
// the samples they belong to.
constexpr int blockMs = 10;

struct Job {
    quint64 id = 0;
    QList<DialStep> plan;
    int rate = 48000;
    std::chrono::milliseconds fade{};
};
} // namespace

// What the window thread and the worker share. The player always joins the worker's thread
// before it lets go of this, so a worker never outlives its player.
struct TonePlayer::Shared {
    // Which of the player's workers this is: a failure posted by one the player has let go of
    // already must not end a later one (which may even sit at the same address).
    quint64 generation = 0;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    bool quit = false; // guarded by mutex; once set, nothing more is posted to the player
    std::atomic<quint64> cancelBelow{1};
    std::atomic<double> volume{0.5};
    std::atomic<bool> ended{false}; // run() has returned
    std::unique_ptr<AudioOutput> output;
    TonePlayer* player = nullptr;
    std::thread thread;

    template <typename F> void post(F&& f) {
        std::lock_guard lock(mutex);
        if (!quit) QMetaObject::invokeMethod(player, std::forward<F>(f), Qt::QueuedConnection);
    }
    bool cancelled(quint64 job) const { return job < cancelBelow.load(); }
    bool quitting() {
        std::lock_guard lock(mutex);
        return quit;
    }
    // Takes the next job; false when told to quit.
    bool next(Job& job) {
        std::unique_lock lock(mutex);
        wake.wait(lock, [this] { return quit || !jobs.empty(); });
        if (quit) return false;
        job = std::move(jobs.front());
        jobs.pop_front();
        return true;
    }
    bool queueEmpty() {
        std::lock_guard lock(mutex);
        return jobs.empty();
    }
    void dropQueue() {
        std::lock_guard lock(mutex);
        jobs.clear();
    }

    void run();
    // Plays one job; false when the device failed (already reported).
    bool play(const Job& job);
};

void TonePlayer::Shared::run() {
    bool open = false;
    int openRate = 0;
    quint64 openToken = 0;
    quint64 lastDone = 0;
    Job job;
    // Closing when the queue runs dry leaves the device to other programs between entries; a
    // play() that arrives while the last tone is heard keeps it open.
    auto closeWhenIdle = [&] {
        if (!open || !queueEmpty()) return;
        QString reason;
        if (cancelled(lastDone)) output->discard();
        if (!output->drain(reason)) qWarning("Sound output: %s", qPrintable(reason));
        if (!queueEmpty()) return;
        output->close();
        open = false;
        post([p = player, lastDone] { p->onIdle(lastDone); });
    };
    while (next(job)) {
        if (cancelled(job.id)) {
            lastDone = job.id;
            closeWhenIdle();
            continue;
        }
        if (open && openRate != job.rate) {
            output->close();
            open = false;
        }
        if (!open) {
            const quint64 token = ++openToken;
            post([p = player, token] { p->onOpening(token); });
            QString reason;
            const bool ok = output->open(job.rate, reason);
            if (quitting()) break;
            // A stop during the open may have cut it short: the next job tries again.
            if (!ok && cancelled(job.id)) continue;
            if (!ok) {
                qWarning("Sound output: %s", qPrintable(reason));
                dropQueue();
                // The worker ends with the failed open; the player lets it go.
                post([p = player, id = job.id, generation = generation] {
                    p->onOpenFailed(generation, id, QString::fromLatin1(noOutputText));
                });
                break;
            }
            open = true;
            openRate = job.rate;
            post([p = player, token] { p->onOpened(token); });
        }
        if (!play(job)) {
            output->close();
            open = false;
            continue;
        }
        lastDone = job.id;
        closeWhenIdle();
    }
    if (open) output->close();
    std::lock_guard lock(mutex);
    ended = true;
    wake.notify_all();
}

bool TonePlayer::Shared::play(const Job& job) {
    // A stop that came between strings must not cut this one's first block.
    output->clearInterrupt();
    ToneRenderer renderer(job.plan, job.rate, job.fade);
    QList<int16_t> block(std::max(1, job.rate * blockMs / 1000));
    while (!renderer.atEnd()) {
        if (cancelled(job.id)) {
            output->discard();
            return true;
        }
        if (renderer.atStepStart()) {
            const DialStep step = renderer.plan().at(renderer.stepIndex());
            post([p = player, id = job.id, step] { p->onStepStarted(id, step); });
        }
        const qsizetype n = renderer.render(block.data(), block.size(), volume.load());
        if (n == 0) break;
        QString reason;
        if (!output->write(block.constData(), n, reason)) {
            if (cancelled(job.id)) return true; // an interrupted write
            qWarning("Sound output: %s", qPrintable(reason));
            // Dropped before the failure is told: a string played in answer to it must stay.
            dropQueue();
            post([p = player, id = job.id] {
                p->onFailed(id, QString::fromLatin1(outputFailedText));
            });
            return false;
        }
    }
    return true;
}

TonePlayer::TonePlayer(Clock& clock, OutputFactory factory, QObject* parent)
    : QObject(parent), m_factory(std::move(factory)), m_openTimer(clock.createTimer()) {
    if (!m_factory) m_factory = [] { return std::make_unique<PulseAudioOutput>(); };
    connect(m_openTimer.get(), &ClockTimer::timeout, this, [this] {
        // The device's open call is cut short, and the worker ends.
        abandonWorker();
        if (m_finishPending) fail(QString::fromLatin1(noOutputText));
    });
}

TonePlayer::~TonePlayer() {
    abandonWorker();
}

void TonePlayer::ensureWorker() {
    if (m_shared) return;
    m_shared = std::make_shared<Shared>();
    m_shared->generation = ++m_workerGeneration;
    m_shared->player = this;
    m_shared->output = m_factory();
    m_shared->volume = m_volume;
    m_shared->cancelBelow = m_cancelBelow;
    m_shared->thread = std::thread([shared = m_shared] { shared->run(); });
}

void TonePlayer::abandonWorker() {
    if (!m_shared) return;
    std::shared_ptr<Shared> shared = std::move(m_shared);
    {
        std::lock_guard lock(shared->mutex);
        shared->quit = true;
        shared->jobs.clear();
    }
    shared->cancelBelow = ~quint64(0);
    shared->wake.notify_all();
    // Every wait of the output ends at an interrupt; one that came just before a wait began
    // is made again, until the worker is done. The 20 ms is how often it is made, not a time
    // anything waits for: the worker ends as soon as its wait does.
    {
        std::unique_lock lock(shared->mutex);
        do {
            lock.unlock();
            shared->output->interrupt();
            lock.lock();
        } while (!shared->wake.wait_for(lock, std::chrono::milliseconds(20),
                                        [&] { return shared->ended.load(); }));
    }
    shared->thread.join();
    m_openTimer->stop();
}

void TonePlayer::play(const QString& dial) {
    QList<DialStep> plan = planDialString(dial, m_timing);
    if (plan.isEmpty()) return;
    ensureWorker();
    Job job{++m_lastJob, std::move(plan), m_sampleRate, m_timing.fade};
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->jobs.push_back(std::move(job));
    }
    m_shared->wake.notify_all();
    m_finishPending = true;
}

void TonePlayer::stop() {
    m_cancelBelow = m_lastJob + 1;
    m_finishPending = false;
    if (!m_shared) return;
    m_shared->dropQueue();
    m_shared->cancelBelow = m_cancelBelow;
    m_shared->output->interrupt();
}

void TonePlayer::setVolume(double volume) {
    m_volume = (volume > 0) ? std::min(volume, 1.0) : 0.0;
    if (m_shared) m_shared->volume = m_volume;
}

double TonePlayer::volume() const {
    return m_volume;
}

void TonePlayer::onStepStarted(quint64 job, const DialStep& step) {
    if (job < m_cancelBelow) return;
    if (step.isPause())
        emit pauseStarted(step);
    else
        emit started(step);
}

void TonePlayer::onOpening(quint64 token) {
    m_openToken = token;
    m_openTimer->start(m_openTimeout);
}

void TonePlayer::onOpened(quint64 token) {
    if (token == m_openToken) m_openTimer->stop();
}

void TonePlayer::onIdle(quint64 lastJob) {
    if (lastJob != m_lastJob || lastJob < m_cancelBelow || !m_finishPending) return;
    m_finishPending = false;
    emit finished();
}

void TonePlayer::onFailed(quint64 job, const QString& text) {
    m_openTimer->stop();
    if (job < m_cancelBelow) return;
    fail(text);
}

void TonePlayer::onOpenFailed(quint64 worker, quint64 job, const QString& text) {
    if (!m_shared || worker != m_shared->generation) return; // a worker let go already
    abandonWorker();
    // Strings queued after a stop went with the failed open too.
    if (job >= m_cancelBelow || m_finishPending) fail(text);
}

void TonePlayer::fail(const QString& text) {
    stop();
    emit error(text);
}
