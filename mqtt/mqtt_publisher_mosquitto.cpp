// The MQTT connection on libmosquitto, driven by a thread of its own through
// libmosquitto's calls for an outside event loop (poll on its socket and on a
// wake-up pipe). Its own loop thread (mosquitto_loop_start) gives up for good
// on a TLS failure or an unresolvable host name, and after a reconnect sends
// the messages left in flight after newer ones; this loop retries every
// failure with reconnect_pause and keeps the events in order itself.
#include "mqtt/mqtt_publisher.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <deque>
#include <mutex>
#include <random>
#include <thread>

#include <fcntl.h>
#include <mosquitto.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include "mqtt/mqtt_texts.h"
#include "mqtt/state_json.h"

namespace zelk20::mqtt {

namespace {

using Steady = std::chrono::steady_clock;

// A connection that is neither up nor refused after this is given up and tried again.
constexpr std::chrono::seconds connect_time_limit{10};
// The availability topic's words.
constexpr std::string_view online_word = "online";
constexpr std::string_view offline_word = "offline";
constexpr int qos_at_most_once = 0;
constexpr int qos_at_least_once = 1;

// libmosquitto's mosquitto_new sets SIGPIPE to be ignored, for the whole
// process: a monitor whose output goes into `| head` would then write into
// the closed pipe for ever instead of ending. Kept around the library's
// calls that may change a signal's disposition, this puts back whatever
// they changed, so that zelk20ctl's own stop signals stay as it set them.
class SignalDispositionsKept {
public:
    SignalDispositionsKept() {
        for (int number = 1; number < NSIG; ++number) {
            kept_[number] = ::sigaction(number, nullptr, &before_[number]) == 0;
        }
    }
    ~SignalDispositionsKept() {
        for (int number = 1; number < NSIG; ++number) {
            struct sigaction now {};
            if (!kept_[number] || ::sigaction(number, nullptr, &now) != 0) continue;
            if (now.sa_handler != before_[number].sa_handler || now.sa_flags != before_[number].sa_flags) {
                ::sigaction(number, &before_[number], nullptr);
            }
        }
    }
    SignalDispositionsKept(const SignalDispositionsKept&) = delete;
    SignalDispositionsKept& operator=(const SignalDispositionsKept&) = delete;

private:
    std::array<struct sigaction, NSIG> before_{};
    std::array<bool, NSIG> kept_{};
};

// libmosquitto is set up once for the process; what its setting up returned.
int library_ready() {
    struct Library {
        Library() {
            const SignalDispositionsKept kept;
            result = mosquitto_lib_init();
        }
        ~Library() { mosquitto_lib_cleanup(); }
        int result;
    };
    static const Library library;
    return library.result;
}

// One client id for the whole run: a broker that has not yet noticed that
// an earlier connection of the run is gone (a cable pulled, an attempt given
// up) takes the new connection over from it, so that the old one's will
// (offline) cannot come after the new one's online. "zelk20" and 17 random
// letters and digits: 23 bytes of [0-9a-zA-Z], the ids every MQTT 3.1.1
// broker must accept ('-' is not among them), and two monitors, of the same
// name on one computer or on two, never share one.
constexpr std::size_t client_id_size = 23;
std::string run_client_id() {
    constexpr std::string_view characters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string id = "zelk20";
    std::mt19937_64 random;
    try {
        std::random_device device;
        random.seed((std::uint64_t{device()} << 32) ^ device());
    } catch (const std::exception&) {
        // No random device: the process and the time tell monitors apart as well.
        random.seed(static_cast<std::uint64_t>(::getpid()) ^
                    static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
    }
    std::uniform_int_distribution<std::size_t> pick(0, characters.size() - 1);
    while (id.size() < client_id_size) id += characters[pick(random)];
    return id;
}

// Whether a publish's `rc` says only that there is no connection now: the
// message waits for the next one.
bool connection_gone(int rc) { return rc == MOSQ_ERR_NO_CONN || rc == MOSQ_ERR_CONN_LOST; }

// The main thread writes a byte into it to wake the publisher's thread.
class WakePipe {
public:
    WakePipe() {
        if (::pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
        for (int fd : fds_) {
            if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            if (fd >= 0) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    ~WakePipe() {
        for (int fd : fds_) {
            if (fd >= 0) ::close(fd);
        }
    }
    WakePipe(const WakePipe&) = delete;
    WakePipe& operator=(const WakePipe&) = delete;

    // A full pipe already wakes the thread; the byte is not needed then.
    void wake() const {
        const char byte = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(fds_[1], &byte, 1);
    }
    void drain() const {
        char bytes[64];
        while (::read(fds_[0], bytes, sizeof bytes) > 0) {
        }
    }
    int fd() const { return fds_[0]; }

private:
    int fds_[2] = {-1, -1};
};

// A mosquitto handle, destroyed with the publisher.
struct MosquittoDeleter {
    void operator()(mosquitto* handle) const { mosquitto_destroy(handle); }
};
using Handle = std::unique_ptr<mosquitto, MosquittoDeleter>;

}  // namespace

class MqttPublisher::Connection {
public:
    explicit Connection(MqttSettings settings)
        : settings_(std::move(settings)), topics_(monitor_topics(settings_.name)), client_id_(run_client_id()) {
        if (settings_.discovery_prefix) {
            discovery_ = device_discovery(settings_.name, *settings_.discovery_prefix, settings_.language,
                                          settings_.version);
        }
        // Here, before the publisher's thread: a SIGPIPE of the main thread
        // cannot fall between the library's change and its undoing, as it
        // could if each attempt made a handle of its own.
        library_state_ = library_ready();
        if (library_state_ == MOSQ_ERR_SUCCESS) {
            const SignalDispositionsKept kept;
            handle_.reset(mosquitto_new(client_id_.c_str(), true, this));
            if (!handle_) library_state_ = MOSQ_ERR_NOMEM;
        }
        thread_ = std::thread([this] { run(); });
    }
    ~Connection() {
        begin_closing();
        thread_.join();
    }
    void begin_closing() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.wake();
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void frame(std::chrono::system_clock::time_point time, const StatusValues& values) {
        {
            const std::lock_guard lock(mutex_);
            latest_ = Latest{time, values};
            state_new_ = true;
            if (!online_) availability_new_ = true;
            online_ = true;
        }
        wake_.wake();
    }

    void silent() {
        {
            const std::lock_guard lock(mutex_);
            if (online_) availability_new_ = true;
            online_ = false;
        }
        wake_.wake();
    }

    void event(const HistoryEvent& event) {
        {
            const std::lock_guard lock(mutex_);
            if (events_.size() >= mqtt_event_queue_capacity) {
                events_.pop_front();
                ++dropped_;
            }
            events_.push_back({.event = event, .number = ++events_taken_});
        }
        wake_.wake();
    }

    std::vector<MqttReport> take_reports() {
        const std::lock_guard lock(mutex_);
        return std::exchange(reports_, {});
    }

    std::uint64_t events_dropped() const {
        const std::lock_guard lock(mutex_);
        return dropped_;
    }

    std::vector<MqttPublishFailures> publish_failures() const {
        const std::lock_guard lock(mutex_);
        std::vector<MqttPublishFailures> failures;
        for (const Refusals& refusals : refusals_) failures.push_back(refusals.failures);
        return failures;
    }

private:
    struct Latest {
        std::chrono::system_clock::time_point time;
        StatusValues values;
    };
    // An event waits here until the broker has acknowledged it; `mid` is the
    // message id of its publishing in the present connection (0: not yet sent).
    struct QueuedEvent {
        HistoryEvent event;
        std::uint64_t number = 0;  // in the order of coming
        int mid = 0;
        bool acknowledged = false;
    };
    // The messages the library refused for one of its return codes.
    struct Refusals {
        int rc = MOSQ_ERR_SUCCESS;
        MqttPublishFailures failures;
    };
    // A retained message on an earlier per-entity config topic: a config, or
    // the hand-over of a run that ended before it cleared the topic.
    struct EarlierConfig {
        std::string topic;
        bool config = true;
    };
    enum class Phase { waiting, connecting, connected };

    // The publisher's thread.
    void run() {
        // A broker that closes the connection under a write is an EPIPE
        // here, never a signal that would stop the monitor: blocked in this
        // thread, SIGPIPE reaches only the main thread, from its own output.
        sigset_t pipe_signal;
        sigemptyset(&pipe_signal);
        sigaddset(&pipe_signal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
        while (!stopping()) {
            if (phase_ == Phase::waiting && Steady::now() >= next_attempt_) start_attempt();
            if (phase_ == Phase::connected) publish_news();
            wait_and_work(poll_time());
            if (phase_ == Phase::connecting && Steady::now() - attempt_started_ > connect_time_limit) {
                fail(MqttNotice::unreachable,
                     fill(texts::mqtt_no_answer.in(settings_.language), {std::to_string(connect_time_limit.count())}));
            }
        }
        close_down();
        handle_.reset();
    }

    bool stopping() const {
        const std::lock_guard lock(mutex_);
        return stopping_;
    }

    std::chrono::milliseconds poll_time() const {
        using std::chrono::milliseconds;
        if (phase_ == Phase::waiting) {
            return std::max(milliseconds(0), std::chrono::duration_cast<milliseconds>(next_attempt_ - Steady::now()));
        }
        // libmosquitto's keep-alive and its retries want a look now and then.
        return milliseconds(1000);
    }

    // The words for `rc` of a libmosquitto call: the library's, the system's
    // for an error of the system, ours where the library's say nothing.
    std::string reason_of(int rc) const {
        const Language language = settings_.language;
        switch (rc) {
        case MOSQ_ERR_ERRNO: return std::strerror(errno);
        case MOSQ_ERR_KEEPALIVE:
            return fill(texts::mqtt_keep_alive_silent.in(language), {std::to_string(settings_.keep_alive.count())});
        case MOSQ_ERR_MALFORMED_PACKET: return std::string(texts::mqtt_malformed_packet.in(language));
        default: break;
        }
        const std::string words = mosquitto_strerror(rc);
        if (rc != MOSQ_ERR_UNKNOWN && words.starts_with("Unknown error")) {
            return fill(texts::mqtt_library_error.in(language), {std::to_string(rc)});
        }
        return words;
    }

    // Each setting of the handle for a new attempt; the first that fails ends it.
    int set_up_attempt(mosquitto* handle) {
        // A handle as new: the socket of an earlier attempt closed, its messages in flight forgotten.
        if (!handle_fresh_) {
            if (const int rc = mosquitto_reinitialise(handle, client_id_.c_str(), true, this); rc != MOSQ_ERR_SUCCESS) {
                return rc;
            }
        }
        handle_fresh_ = false;
        mosquitto_connect_callback_set(handle, [](mosquitto*, void* self, int rc) {
            static_cast<Connection*>(self)->connected(rc);
        });
        mosquitto_publish_callback_set(handle, [](mosquitto*, void* self, int mid) {
            static_cast<Connection*>(self)->acknowledged(mid);
        });
        mosquitto_message_callback_set(handle, [](mosquitto*, void* self, const mosquitto_message* message) {
            static_cast<Connection*>(self)->heard(*message);
        });
        mosquitto_subscribe_callback_set(handle, [](mosquitto*, void* self, int mid, int, const int*) {
            static_cast<Connection*>(self)->subscribed(mid);
        });
        // Until the login: the library tells why a TLS handshake failed only
        // in its log (an unknown CA, a name that does not match). Taken off
        // when connected, since the library formats a line for every packet
        // while a log is listened to.
        mosquitto_log_callback_set(handle, [](mosquitto*, void* self, int level, const char* text) {
            if (level == MOSQ_LOG_ERR) static_cast<Connection*>(self)->library_error(text);
        });
        // A state is one small packet: sent at once, not held back to join the next.
        if (const int rc = mosquitto_int_option(handle, MOSQ_OPT_TCP_NODELAY, 1); rc != MOSQ_ERR_SUCCESS) return rc;
        const std::string offline(offline_word);
        if (const int rc = mosquitto_will_set(handle, topics_.availability.c_str(), static_cast<int>(offline.size()),
                                              offline.data(), qos_at_least_once, true);
            rc != MOSQ_ERR_SUCCESS) {
            return rc;
        }
        // The login asked for or none: never anonymously instead.
        const BrokerAddress& broker = settings_.broker;
        if (!broker.user.empty()) {
            const char* password = settings_.password.empty() ? nullptr : settings_.password.c_str();
            const int rc = mosquitto_username_pw_set(handle, broker.user.c_str(), password);
            if (rc != MOSQ_ERR_SUCCESS) return rc;
        }
        return MOSQ_ERR_SUCCESS;
    }

    void start_attempt() {
        mosquitto* handle = handle_.get();
        if (!handle) return fail(MqttNotice::not_set_up, reason_of(library_state_));
        if (const int rc = set_up_attempt(handle); rc != MOSQ_ERR_SUCCESS) {
            return fail(MqttNotice::not_set_up, reason_of(rc));
        }
        const BrokerAddress& broker = settings_.broker;
        if (broker.tls) {
            int rc = MOSQ_ERR_SUCCESS;
            if (settings_.ca_file) {
                rc = mosquitto_tls_set(handle, settings_.ca_file->c_str(), nullptr, nullptr, nullptr, nullptr);
            } else {
                rc = mosquitto_int_option(handle, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
            }
            if (rc != MOSQ_ERR_SUCCESS) return fail(MqttNotice::tls_failed, reason_of(rc));
        }
        phase_ = Phase::connecting;
        attempt_started_ = Steady::now();
        const int rc = mosquitto_connect_async(handle, broker.host.c_str(), broker.port,
                                               static_cast<int>(settings_.keep_alive.count()));
        // On this machine the handshake may be over, and failed, before the connect returns.
        if (rc != MOSQ_ERR_SUCCESS) failed(rc);
    }

    // The broker's answer to the login.
    void connected(int rc) {
        if (rc != 0) {
            // The broker closes the connection after this; the read that follows fails.
            refused_reason_ = mosquitto_connack_string(rc);
            return;
        }
        phase_ = Phase::connected;
        mosquitto_log_callback_set(handle_.get(), nullptr);
        failures_ = 0;
        told_.clear();
        report(MqttNotice::connected, {});
        // Its own availability heard back: an offline that is not ours while
        // frames come (the will of a connection of an earlier run that the
        // broker let go only now, after the computer restarted quickly) is
        // put right at once. A broker that refuses the subscription loses
        // only that.
        own_offlines_unheard_ = 0;  // those of a connection gone never come back
        const int subscribed = mosquitto_subscribe(handle_.get(), nullptr, topics_.availability.c_str(), qos_at_least_once);
        if (subscribed != MOSQ_ERR_SUCCESS && !connection_gone(subscribed)) count_refusal(subscribed);
        // A new connection: everything again, the events from the oldest not acknowledged.
        if (discovery_) start_discovery();
        const std::lock_guard lock(mutex_);
        availability_new_ = true;
        state_new_ = latest_.has_value();
    }

    // The device config follows the earlier per-entity configs of this NAME
    // that the broker still holds: subscribed to first, then Home
    // Assistant's status topic. The broker sends the retained messages of
    // the first subscription before it answers the second (at QoS 0 none of
    // them waits for an acknowledgement), so once the second is answered
    // every earlier config there is has been heard (settle_discovery).
    void start_discovery() {
        earlier_heard_.clear();
        discovery_settled_ = false;
        std::vector<char*> earlier;
        for (std::string& topic : discovery_->earlier_topics) earlier.push_back(topic.data());
        const int listened = mosquitto_subscribe_multiple(handle_.get(), nullptr, static_cast<int>(earlier.size()),
                                                          earlier.data(), qos_at_most_once, 0, nullptr);
        if (listened != MOSQ_ERR_SUCCESS && !connection_gone(listened)) count_refusal(listened);
        const int status = mosquitto_subscribe(handle_.get(), &settling_mid_, discovery_->status_topic.c_str(),
                                               qos_at_most_once);
        if (status == MOSQ_ERR_SUCCESS) return;
        if (!connection_gone(status)) count_refusal(status);
        // No answer to wait for: the device config at once.
        settle_discovery();
    }

    void subscribed(int mid) {
        if (discovery_ && !discovery_settled_ && mid == settling_mid_) settle_discovery();
    }

    // Each earlier config heard is handed over to the device config, which
    // follows, then cleared, so that Home Assistant keeps its entities once.
    void settle_discovery() {
        discovery_settled_ = true;
        for (const EarlierConfig& earlier : earlier_heard_) {
            if (earlier.config) {
                publish(earlier.topic, std::string(discovery_migration_payload), qos_at_least_once, true);
            }
        }
        publish(discovery_->config.topic, discovery_->config.payload, qos_at_least_once, true);
        for (const EarlierConfig& earlier : earlier_heard_) publish(earlier.topic, {}, qos_at_least_once, true);
        earlier_heard_.clear();
    }

    // A message on a topic the publisher listens to.
    void heard(const mosquitto_message& message) {
        if (message.topic == nullptr) return;
        const std::string_view topic = message.topic;
        const std::string_view payload(static_cast<const char*>(message.payload),
                                       static_cast<std::size_t>(std::max(message.payloadlen, 0)));
        if (topic == topics_.availability) return heard_availability(payload);
        if (discovery_) heard_discovery(topic, payload);
    }

    // Home Assistant starting, or an earlier config of this NAME.
    void heard_discovery(std::string_view topic, std::string_view payload) {
        if (topic == discovery_->status_topic) {
            // Before the settling the device config is on its way anyway.
            if (payload == home_assistant_online && discovery_settled_) {
                publish(discovery_->config.topic, discovery_->config.payload, qos_at_least_once, true);
            }
            return;
        }
        // Cleared already (by this run, too).
        if (payload.empty()) return;
        const std::vector<std::string>& earlier = discovery_->earlier_topics;
        if (std::find(earlier.begin(), earlier.end(), topic) == earlier.end()) return;
        const bool config = payload != discovery_migration_payload;
        if (!discovery_settled_) {
            earlier_heard_.push_back({std::string(topic), config});
            return;
        }
        // After the settling a hand-over is this run's own, coming back; a
        // config is an earlier version's that started meanwhile.
        if (!config) return;
        earlier_heard_.push_back({std::string(topic), config});
        settle_discovery();
    }

    void heard_availability(std::string_view payload) {
        if (payload != offline_word) return;
        // Its own offline coming back (sent when the link fell silent, heard
        // after frames came again) is no stale will and needs no answer.
        if (own_offlines_unheard_ > 0) {
            --own_offlines_unheard_;
            return;
        }
        const std::lock_guard lock(mutex_);
        if (online_) availability_new_ = true;
    }

    void acknowledged(int mid) {
        if (mid == offline_mid_) offline_acknowledged_ = true;
        const std::lock_guard lock(mutex_);
        for (QueuedEvent& queued : events_) {
            if (queued.mid == mid) queued.acknowledged = true;
        }
        while (!events_.empty() && events_.front().acknowledged) events_.pop_front();
    }

    // A message handed to the library: its message id (0 when not taken),
    // and whether the library refused it for good (a topic or payload it
    // cannot send, no memory), not merely for want of a connection. A
    // refused message is counted with its reason, told once for each reason.
    struct Published {
        int mid = 0;
        bool refused = false;
    };
    Published publish(const std::string& topic, const std::string& payload, int qos, bool retain) {
        int mid = 0;
        const int rc = mosquitto_publish(handle_.get(), &mid, topic.c_str(), static_cast<int>(payload.size()),
                                         payload.data(), qos, retain);
        if (rc == MOSQ_ERR_SUCCESS) return {.mid = mid};
        if (connection_gone(rc)) return {};
        count_refusal(rc);
        return {.refused = true};
    }

    void count_refusal(int rc) {
        std::string reason = reason_of(rc);
        const std::lock_guard lock(mutex_);
        auto same = std::find_if(refusals_.begin(), refusals_.end(), [rc](const Refusals& r) { return r.rc == rc; });
        if (same == refusals_.end()) {
            reports_.push_back({MqttNotice::publish_refused, reason});
            same = refusals_.insert(refusals_.end(),
                                    {.rc = rc, .failures = {.reason = std::move(reason), .messages = 0}});
        }
        ++same->failures.messages;
    }

    // What the main thread handed over since the last time, to the broker.
    void publish_news() {
        std::optional<bool> online;
        std::optional<Latest> latest;
        {
            const std::lock_guard lock(mutex_);
            if (availability_new_) online = online_;
            if (state_new_) latest = latest_;
            availability_new_ = state_new_ = false;
        }
        if (online) {
            const Published sent = publish(topics_.availability, std::string(*online ? online_word : offline_word),
                                           qos_at_least_once, true);
            // The last offline is the one the end of the run waits for; one
            // not taken (refused, no connection) is not waited for.
            if (!*online) {
                offline_mid_ = sent.mid;
                offline_acknowledged_ = sent.mid == 0;
                if (sent.mid != 0) ++own_offlines_unheard_;
            }
        }
        if (latest) publish(topics_.state, state_json(latest->time, latest->values), qos_at_most_once, true);
        // The events in order. Published without the lock: libmosquitto may
        // call back (acknowledged) from inside a publish.
        std::vector<std::pair<std::uint64_t, std::string>> unsent;
        {
            const std::lock_guard lock(mutex_);
            for (const QueuedEvent& queued : events_) {
                if (queued.mid == 0) unsent.emplace_back(queued.number, event_json(queued.event));
            }
        }
        for (const auto& [number, payload] : unsent) {
            const Published sent = publish(topics_.event, payload, qos_at_least_once, false);
            const std::lock_guard lock(mutex_);
            // The main thread may have dropped it meanwhile, when the queue was full.
            const std::uint64_t sought = number;  // a structured binding, which clang 14 does not capture
            const auto queued = std::find_if(events_.begin(), events_.end(),
                                             [sought](const QueuedEvent& q) { return q.number == sought; });
            if (queued == events_.end()) continue;
            // Refused, it would be refused again: it leaves the queue, counted with its reason.
            if (sent.refused) {
                events_.erase(queued);
            } else {
                queued->mid = sent.mid;
            }
        }
    }

    // Waits up to `limit` for the broker or the main thread, then lets libmosquitto work.
    void wait_and_work(std::chrono::milliseconds limit) {
        pollfd fds[2] = {{.fd = wake_.fd(), .events = POLLIN, .revents = 0}, {.fd = -1, .events = 0, .revents = 0}};
        mosquitto* handle = phase_ == Phase::waiting ? nullptr : handle_.get();
        if (handle) {
            fds[1].fd = mosquitto_socket(handle);
            fds[1].events = static_cast<short>(POLLIN | (mosquitto_want_write(handle) ? POLLOUT : 0));
        }
        ::poll(fds, fds[1].fd >= 0 ? 2 : 1, static_cast<int>(limit.count()));
        if (fds[0].revents != 0) wake_.drain();
        if (!handle) return;
        int rc = MOSQ_ERR_SUCCESS;
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) rc = mosquitto_loop_read(handle, 1);
        if (rc == MOSQ_ERR_SUCCESS && (fds[1].revents & POLLOUT)) rc = mosquitto_loop_write(handle, 1);
        if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_loop_misc(handle);
        if (rc == MOSQ_ERR_SUCCESS && mosquitto_socket(handle) < 0) rc = MOSQ_ERR_NO_CONN;
        if (rc != MOSQ_ERR_SUCCESS) failed(rc);
    }

    // OpenSSL's words, from the library's log line "OpenSSL Error[0]:
    // error:0A000086:SSL routines::certificate verify failed".
    void library_error(std::string_view text) {
        if (!text.starts_with("OpenSSL Error")) return;
        const std::size_t words = text.rfind("::");
        tls_reason_ = words == std::string_view::npos ? text : text.substr(words + 2);
    }

    // The connection or the attempt ended with `rc`.
    void failed(int rc) {
        if (!refused_reason_.empty()) return fail(MqttNotice::login_refused, std::exchange(refused_reason_, {}));
        if (rc == MOSQ_ERR_TLS) {
            const std::string words = std::exchange(tls_reason_, {});
            return fail(MqttNotice::tls_failed, words.empty() ? reason_of(rc) : words);
        }
        fail(phase_ == Phase::connected ? MqttNotice::lost : MqttNotice::unreachable, reason_of(rc));
    }

    // Tells `notice` once until a connection comes about, and waits for the next attempt.
    void fail(MqttNotice notice, const std::string& reason) {
        drop_connection();
        phase_ = Phase::waiting;
        ++failures_;
        next_attempt_ = Steady::now() + reconnect_pause(failures_);
        if (std::find(told_.begin(), told_.end(), notice) == told_.end()) {
            report(notice, reason);
            told_.push_back(notice);
            // A lost connection says that it is tried again; an absent broker need not be told as well.
            if (notice == MqttNotice::lost) told_.push_back(MqttNotice::unreachable);
        }
        const std::lock_guard lock(mutex_);
        for (QueuedEvent& queued : events_) queued.mid = 0;
    }

    // Closes the socket at once, without a word to the broker (its will
    // stands), and forgets the messages in flight. The library closes the
    // socket first; should it fail to set the handle up after, the next
    // attempt tries again and tells why.
    void drop_connection() {
        handle_fresh_ =
            handle_ && mosquitto_reinitialise(handle_.get(), client_id_.c_str(), true, this) == MOSQ_ERR_SUCCESS;
    }

    void report(MqttNotice notice, std::string reason) {
        const std::lock_guard lock(mutex_);
        reports_.push_back({notice, std::move(reason)});
    }

    // Offline said and the queue sent, as far as the closing time allows.
    void close_down() {
        if (phase_ != Phase::connected) return;
        {
            const std::lock_guard lock(mutex_);
            online_ = false;
            availability_new_ = true;
            state_new_ = false;
        }
        publish_news();
        const auto end = Steady::now() + mqtt_closing_time;
        // A short run still sends its device config, which waits for the broker's answer.
        auto done = [this] {
            const std::lock_guard lock(mutex_);
            return offline_acknowledged_ && events_.empty() && (!discovery_ || discovery_settled_);
        };
        while (phase_ == Phase::connected && !done() && Steady::now() < end) {
            wait_and_work(std::chrono::milliseconds(50));
        }
        // Refused, the disconnect has nothing to send. Whatever the write
        // returns: a DISCONNECT that does not get out leaves the broker to
        // send the will, offline, which says the same.
        if (phase_ == Phase::connected && mosquitto_disconnect(handle_.get()) == MOSQ_ERR_SUCCESS) {
            static_cast<void>(mosquitto_loop_write(handle_.get(), 1));
        }
    }

    const MqttSettings settings_;
    const MonitorTopics topics_;
    const std::string client_id_;
    std::optional<DeviceDiscovery> discovery_;
    WakePipe wake_;

    // Shared with the main thread.
    mutable std::mutex mutex_;
    bool stopping_ = false;
    std::optional<Latest> latest_;
    bool state_new_ = false;
    bool online_ = false;
    bool availability_new_ = false;
    std::deque<QueuedEvent> events_;
    std::uint64_t events_taken_ = 0;
    std::uint64_t dropped_ = 0;
    std::vector<MqttReport> reports_;
    std::vector<Refusals> refusals_;

    // The publisher's thread alone, once it runs. One handle for the run;
    // nothing when the library could not make one (library_state_ says why).
    Handle handle_;
    int library_state_ = MOSQ_ERR_SUCCESS;
    bool handle_fresh_ = true;  // as new: no socket, no message in flight
    Phase phase_ = Phase::waiting;
    unsigned failures_ = 0;
    Steady::time_point next_attempt_{};
    Steady::time_point attempt_started_{};
    std::string refused_reason_;
    std::string tls_reason_;  // OpenSSL's, of the attempt under way
    std::vector<MqttNotice> told_;  // since the last connection
    int offline_mid_ = -1;
    bool offline_acknowledged_ = false;
    // Offlines this connection sent whose copy from the broker has not come back yet.
    std::size_t own_offlines_unheard_ = 0;
    // The discovery of this connection: the subscription whose answer lets
    // the device config go, whether it went, the earlier configs heard before.
    int settling_mid_ = 0;
    bool discovery_settled_ = false;
    std::vector<EarlierConfig> earlier_heard_;

    std::thread thread_;  // last: it starts when all above is ready
};

bool mqtt_available() { return true; }

std::string this_host_name() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

std::vector<std::string> published_topics(std::string_view name, const std::optional<std::string>& discovery_prefix) {
    const MonitorTopics topics = monitor_topics(name);
    std::vector<std::string> all = {topics.state, topics.availability, topics.event};
    if (discovery_prefix) {
        // The languages and the version change the config, not the topics;
        // the earlier configs' topics get their clearing.
        DeviceDiscovery discovery = device_discovery(name, *discovery_prefix, Language::english, {});
        all.push_back(std::move(discovery.config.topic));
        for (std::string& topic : discovery.earlier_topics) all.push_back(std::move(topic));
    }
    return all;
}

MqttPublisher::MqttPublisher(MqttSettings settings) : connection_(std::make_unique<Connection>(std::move(settings))) {}
MqttPublisher::~MqttPublisher() = default;

void MqttPublisher::frame(std::chrono::system_clock::time_point time, const StatusValues& values) {
    connection_->frame(time, values);
}
void MqttPublisher::silent() { connection_->silent(); }
void MqttPublisher::begin_closing() { connection_->begin_closing(); }
void MqttPublisher::event(const HistoryEvent& event) { connection_->event(event); }
std::vector<MqttReport> MqttPublisher::take_reports() { return connection_->take_reports(); }
std::uint64_t MqttPublisher::events_dropped() const { return connection_->events_dropped(); }
std::vector<MqttPublishFailures> MqttPublisher::publish_failures() const { return connection_->publish_failures(); }

}  // namespace zelk20::mqtt
