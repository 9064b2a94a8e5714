// The SIP stack of the SIP line, on liblinphone. Built as a plug-in library of its own and
// loaded only when a SIP line opens: start-up with another kind of line never maps liblinphone
// and its dozens of dependencies.
#include "line/sip/sipstack.h"

#include <linphone/core.h>
#include <linphone/factory.h>
#include <linphone/logging.h>

#include <arpa/inet.h>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int freeUdpPort() {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    socklen_t length = sizeof address;
    int port = LC_SIP_TRANSPORT_RANDOM;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0) close(fd);
    return port;
}

// Whether a SIP URI's host is this machine's loopback.
bool isLoopback(const std::string& uri) {
    const std::string::size_type at = uri.find('@');
    std::string host = uri.substr(at == std::string::npos ? uri.find(':') + 1 : at + 1);
    host = host.substr(0, host.find_first_of(":;>"));
    return host == "localhost" || host.rfind("127.", 0) == 0;
}

// One second of 8 kHz 16-bit mono silence in a private temporary file; empty on failure.
std::string writeSilence() {
    const char* dir = getenv("XDG_RUNTIME_DIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/callnest-silence-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0) return {};
    const uint32_t rate = 8000, bytes = rate * 2;
    unsigned char header[44] = {'R', 'I', 'F', 'F', 0,   0,   0,   0, 'W', 'A', 'V',
                                'E', 'f', 'm', 't', ' ', 16,  0,   0, 0,   1,   0,
                                1,   0,   0,   0,   0,   0,   0,   0, 0,   0,   2,
                                0,   16,  0,   'd', 'a', 't', 'a', 0, 0,   0,   0};
    auto put = [&header](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            header[at + i] = (v >> (8 * i)) & 0xff;
    };
    put(4, 36 + bytes);
    put(24, rate);
    put(28, rate * 2);
    put(40, bytes);
    std::string data(bytes, '\0');
    const bool ok = write(fd, header, sizeof header) == sizeof header &&
                    write(fd, data.data(), data.size()) == ssize_t(data.size());
    close(fd);
    if (!ok) {
        unlink(path.c_str());
        return {};
    }
    return path;
}

class LinphoneStack final : public SipStack {
public:
    ~LinphoneStack() override {
        // Nothing is reported to a line that is going away.
        m_listener = nullptr;
        m_registrations = nullptr;
        if (m_core) {
            if (m_cbs) linphone_core_remove_callbacks(m_core, m_cbs);
            if (m_call) {
                linphone_call_terminate(m_call);
                release();
            }
            // The far end is told (BYE, or CANCEL and the ACK of its answer) before the stack
            // goes, within a bound for a far end that no longer answers.
            for (int i = 0;
                 i < 100 && m_last && linphone_call_get_state(m_last) != LinphoneCallStateReleased;
                 ++i) {
                linphone_core_iterate(m_core);
                usleep(10000);
            }
            if (m_last) linphone_call_unref(m_last);
            linphone_core_stop(m_core);
            if (m_account) linphone_account_unref(m_account);
            linphone_core_unref(m_core);
        }
        if (m_cbs) linphone_core_cbs_unref(m_cbs);
        if (!m_silence.empty()) unlink(m_silence.c_str());
    }

    bool start(const SipConfig& config, CallListener calls, RegistrationListener registrations,
               std::string* error) override {
        m_listener = std::move(calls);
        m_registrations = std::move(registrations);
        m_config = config;
        LinphoneFactory* factory = linphone_factory_get();
        if (getenv("CALLNEST_SIP_DEBUG"))
            linphone_logging_service_set_log_level(linphone_logging_service_get(),
                                                   LinphoneLogLevelMessage);
        // No configuration file: nothing the stack learns is written anywhere, the password
        // above all.
        // No database either: the stack keeps no call history, chat or secrets of its own
        // (each is named, or the stack writes them where another program on the machine
        // keeps its own).
        LinphoneConfig* settings = linphone_factory_create_config_from_string(
            factory, "[storage]\nuri=null\ncall_logs_db_uri=null\nzrtp_secrets_db_uri=null\n[sound]"
                     "\nplayback_dev_id=\n[misc]\n"
                     "max_calls=1\n[sip]\n");
        m_core = linphone_factory_create_core_with_config_3(factory, settings, nullptr);
        linphone_config_unref(settings);
        if (!m_core) {
            *error = "The SIP stack could not start";
            return false;
        }
        m_cbs = linphone_factory_create_core_cbs(factory);
        linphone_core_cbs_set_call_state_changed(m_cbs, &LinphoneStack::onCallState);
        linphone_core_cbs_set_account_registration_state_changed(m_cbs,
                                                                 &LinphoneStack::onRegistration);
        linphone_core_cbs_set_authentication_requested(m_cbs, &LinphoneStack::onAuthentication);
        linphone_core_cbs_set_user_data(m_cbs, this);
        linphone_core_add_callbacks(m_core, m_cbs);

        LinphoneTransports* transports = linphone_factory_create_transports(factory);
        // A "random" port leaves -1 in the Contact header of the calls in this version, and
        // the far end cannot answer: take a free port first.
        linphone_transports_set_udp_port(transports, freeUdpPort());
        linphone_transports_set_tcp_port(transports, LC_SIP_TRANSPORT_DISABLED);
        linphone_transports_set_tls_port(transports, LC_SIP_TRANSPORT_DISABLED);
        linphone_core_set_transports(m_core, transports);
        linphone_transports_unref(transports);
        linphone_core_set_primary_contact(m_core, config.account.c_str());
        linphone_core_enable_ipv6(m_core, FALSE);
        // Media on ports of their own, so that two programs (or tests) calling at once do not
        // take each other's.
        linphone_core_set_audio_port(m_core, -1);
        // A far end on this machine is sent this machine's loopback address for its media, not
        // whatever address the default route has.
        if (isLoopback(config.proxy.empty() ? config.account : config.proxy))
            linphone_config_set_string(linphone_core_get_config(m_core), "rtp", "bind_address",
                                       "127.0.0.1");
        linphone_core_enable_video_capture(m_core, FALSE);
        linphone_core_enable_video_display(m_core, FALSE);
        // The stack rings nothing of its own: the user hears the far end only.
        linphone_core_set_ring(m_core, nullptr);
        linphone_core_set_ringback(m_core, nullptr);
        chooseSound(config.soundCard);

        // A password given later is for the account's user whatever the host asking for it:
        // a peer without a registrar can still challenge a call.
        if (LinphoneAddress* user =
                linphone_factory_create_address(factory, config.account.c_str())) {
            if (const char* name = linphone_address_get_username(user)) m_user = name;
            linphone_address_unref(user);
        }
        addPassword();
        if (!config.password.empty() || config.registerAccount || !config.proxy.empty()) {
            LinphoneAddress* identity =
                linphone_factory_create_address(factory, config.account.c_str());
            if (!identity) {
                *error = "The account is not a SIP address";
                return false;
            }
            LinphoneAccountParams* params = linphone_core_create_account_params(m_core);
            linphone_account_params_set_identity_address(params, identity);
            LinphoneAddress* server = linphone_factory_create_address(
                factory, (config.proxy.empty() ? config.account : config.proxy).c_str());
            if (server) {
                linphone_account_params_set_server_address(params, server);
                linphone_address_unref(server);
            }
            linphone_account_params_set_register_enabled(params, config.registerAccount);
            if (!config.proxy.empty())
                linphone_account_params_set_outbound_proxy_enabled(params, TRUE);
            m_account = linphone_core_create_account(m_core, params);
            linphone_core_add_account(m_core, m_account);
            linphone_core_set_default_account(m_core, m_account);
            linphone_account_params_unref(params);
            linphone_address_unref(identity);
        }
        if (linphone_core_start(m_core) != 0) {
            *error = "The SIP stack could not start";
            return false;
        }
        // Set once the core runs: starting it reads these from its configuration again.
        linphone_core_set_use_rfc2833_for_dtmf(m_core, config.dtmf == SipConfig::Dtmf::Rtp);
        linphone_core_set_use_info_for_dtmf(m_core, config.dtmf == SipConfig::Dtmf::Info);
        linphone_core_set_nortp_timeout(m_core, config.noMediaSeconds);
        // The microphone is off until the user turns it on.
        linphone_core_enable_mic(m_core, FALSE);
        m_silence = writeSilence();
        const char* silence = m_silence.empty() ? nullptr : m_silence.c_str();
        if (!m_soundCard) {
            // Without audio flowing the stack stamps every touch tone with the same RTP time,
            // and the far end takes the third for a repeat of the second: send silence
            // meanwhile.
            linphone_core_set_play_file(m_core, silence);
            linphone_core_set_record_file(m_core, nullptr);
        }
        // The stack's own tones (busy, call ended, ...) would sound at full level whatever
        // the speaker and volume say, after the call: the program shows the ending instead.
        if (silence)
            for (LinphoneToneID tone :
                 {LinphoneToneBusy, LinphoneToneCallWaiting, LinphoneToneCallOnHold,
                  LinphoneToneCallLost, LinphoneToneCallEnd})
                linphone_core_set_tone(m_core, tone, silence);
        // The transports are bound by the first turns.
        for (int i = 0; i < 5; ++i)
            linphone_core_iterate(m_core);
        return true;
    }

    void iterate() override {
        if (!m_core) return;
        linphone_core_iterate(m_core);
    }

    bool call(const std::string& uri) override {
        if (!m_core || m_call) return false;
        m_endedHere = false;
        m_rang = false;
        m_invited = std::chrono::steady_clock::now();
        m_call = linphone_core_invite(m_core, uri.c_str());
        if (!m_call) return false;
        linphone_call_ref(m_call);
        if (m_last) linphone_call_unref(m_last);
        m_last = linphone_call_ref(m_call);
        return true;
    }

    bool sendDtmf(char digit) override {
        return m_call && linphone_call_send_dtmf(m_call, digit) == 0;
    }

    // The media library sends each event (and plays each tone in the audio) for 800 samples
    // at 8 kHz, and refuses another while one lasts.
    int toneMs() const override { return 100; }

    void terminate() override {
        if (!m_call) return;
        m_endedHere = true;
        linphone_call_terminate(m_call);
    }

    void setPassword(const std::string& password) override {
        m_config.password = password;
        if (!m_core) return;
        linphone_core_clear_all_auth_info(m_core);
        addPassword();
        // A registration waiting for the password has just been sent again with it; one
        // that failed, or went through with another password, is made anew.
        if (m_account && m_config.registerAccount &&
            linphone_account_get_state(m_account) != LinphoneRegistrationProgress)
            linphone_account_refresh_register(m_account);
    }

    void setPlayback(bool heard, double level) override {
        m_heard = heard;
        m_level = level < 0 ? 0 : level > 1 ? 1 : level;
        applyPlayback();
    }

    void setMicrophone(bool on) override {
        if (m_core) linphone_core_enable_mic(m_core, on);
    }

    bool playsOnSoundCard() const override { return m_soundCard; }

private:
    // The sound server's cards when there is one (PulseAudio, as the rest of the program
    // plays), else files: a machine with no sound still calls and sends tones. The stack lists
    // each of the server's outputs and inputs as a card of its own, next to other drivers'
    // cards: the first of the server's that plays is the speaker, the first that records the
    // microphone.
    void chooseSound(bool wanted) {
        LinphoneAudioDevice *output = nullptr, *input = nullptr;
        bctbx_list_t* devices = wanted ? linphone_core_get_extended_audio_devices(m_core) : nullptr;
        for (bctbx_list_t* it = devices; it; it = bctbx_list_next(it)) {
            auto* device = static_cast<LinphoneAudioDevice*>(bctbx_list_get_data(it));
            const char* driver = linphone_audio_device_get_driver_name(device);
            if (!driver || std::string(driver) != "PulseAudio") continue;
            if (!output &&
                linphone_audio_device_has_capability(device, LinphoneAudioDeviceCapabilityPlay))
                output = device;
            if (!input &&
                linphone_audio_device_has_capability(device, LinphoneAudioDeviceCapabilityRecord))
                input = device;
        }
        m_soundCard = output != nullptr;
        linphone_core_set_use_files(m_core, !m_soundCard);
        if (output) linphone_core_set_default_output_audio_device(m_core, output);
        if (input) linphone_core_set_default_input_audio_device(m_core, input);
        // The devices stay the stack's: only the list is ours.
        bctbx_list_free(devices);
        applyPlayback();
    }

    // On the call's stream at the sound server, as the server's mixer shows it; a call not yet
    // running takes it when its media starts.
    void applyPlayback() {
        if (!m_core) return;
        linphone_core_set_playback_gain_db(
            // The stack's volume filter takes a power ratio.
            m_core, m_level > 0.001 ? float(10.0 * std::log10(m_level)) : -60.0f);
        if (m_call && linphone_call_get_state(m_call) == LinphoneCallStateStreamsRunning)
            linphone_call_set_speaker_muted(m_call, !m_heard);
    }

    void addPassword() {
        if (m_config.password.empty() || m_user.empty()) return;
        LinphoneAuthInfo* auth = linphone_factory_create_auth_info(
            linphone_factory_get(), m_user.c_str(),
            m_config.authUser.empty() ? m_user.c_str() : m_config.authUser.c_str(),
            m_config.password.c_str(), nullptr, nullptr, nullptr);
        linphone_core_add_auth_info(m_core, auth);
        linphone_auth_info_unref(auth);
    }

    static LinphoneStack* self(LinphoneCore* core) {
        LinphoneCoreCbs* cbs = linphone_core_get_current_callbacks(core);
        return static_cast<LinphoneStack*>(linphone_core_cbs_get_user_data(cbs));
    }

    static void onRegistration(LinphoneCore* core, LinphoneAccount* account,
                               LinphoneRegistrationState state, const char* /*message*/) {
        LinphoneStack* stack = self(core);
        if (!stack || !stack->m_registrations || account != stack->m_account) return;
        const LinphoneErrorInfo* info = linphone_account_get_error_info(account);
        const int code = info ? linphone_error_info_get_protocol_code(info) : 0;
        switch (state) {
        case LinphoneRegistrationProgress:
            stack->m_registrations(SipRegistrationEvent::Progress, 0);
            break;
        case LinphoneRegistrationOk:
            stack->m_registrations(SipRegistrationEvent::Ok, 200);
            break;
        case LinphoneRegistrationCleared:
            stack->m_registrations(SipRegistrationEvent::Cleared, 0);
            break;
        case LinphoneRegistrationFailed:
            stack->m_registrations(SipRegistrationEvent::Failed, code);
            break;
        default:
            break;
        }
    }

    static void onAuthentication(LinphoneCore* core, LinphoneAuthInfo* /*info*/,
                                 LinphoneAuthMethod /*method*/) {
        LinphoneStack* stack = self(core);
        // With a password the stack answers the challenge itself; a refusal of it comes as
        // a failure.
        if (stack && stack->m_registrations && stack->m_config.password.empty())
            stack->m_registrations(SipRegistrationEvent::Challenged, 401);
    }

    static void onCallState(LinphoneCore* core, LinphoneCall* call, LinphoneCallState state,
                            const char* message) {
        LinphoneStack* stack = self(core);
        if (stack && stack->m_listener && call == stack->m_call)
            stack->callState(state, message ? message : "");
    }

    void callState(LinphoneCallState state, const std::string& message) {
        switch (state) {
        case LinphoneCallStateOutgoingRinging:
        case LinphoneCallStateOutgoingEarlyMedia:
            m_rang = true;
            m_listener(SipCallEvent::Ringing, 0, message);
            break;
        // Answered once the media runs: a tone sent on the 200 OK alone would be lost.
        case LinphoneCallStateStreamsRunning:
            applyPlayback();
            if (!m_answered) {
                m_answered = true;
                m_listener(SipCallEvent::Answered, 200, message);
            }
            break;
        case LinphoneCallStateError: {
            const LinphoneErrorInfo* info = linphone_call_get_error_info(m_call);
            int code = info ? linphone_error_info_get_protocol_code(info) : 0;
            // The stack gives up on an INVITE nothing answered with a 408 of its own, after
            // the transaction's whole time (64 times T1, 32 s): the host was not reached, which
            // a 408 from the far end (at once, or after ringing) is not.
            if (code == 408 && !m_rang &&
                std::chrono::steady_clock::now() - m_invited >= std::chrono::seconds(30))
                code = 0;
            const char* phrase = info ? linphone_error_info_get_phrase(info) : nullptr;
            release();
            m_listener(SipCallEvent::Failed, code, phrase ? phrase : message);
            break;
        }
        case LinphoneCallStateEnd: {
            const bool answered = m_answered, here = m_endedHere;
            const LinphoneErrorInfo* info = linphone_call_get_error_info(m_call);
            const int code = info ? linphone_error_info_get_protocol_code(info) : 0;
            // The stack ends a call itself when its media stopped coming.
            const bool lost =
                answered && !here && linphone_call_get_reason(m_call) == LinphoneReasonIOError;
            release();
            if (lost)
                m_listener(SipCallEvent::Silent, code, message);
            else if (answered || here)
                m_listener(SipCallEvent::Ended, here ? 0 : 200, message);
            else
                m_listener(SipCallEvent::Failed, code, message);
            break;
        }
        default:
            break;
        }
    }

    void release() {
        if (m_call) linphone_call_unref(m_call);
        m_call = nullptr;
        m_answered = false;
    }

    SipConfig m_config;
    std::string m_user;
    LinphoneAccount* m_account = nullptr;
    RegistrationListener m_registrations;
    bool m_soundCard = false;
    bool m_heard = true;
    double m_level = 0.5;
    std::string m_silence;
    LinphoneCore* m_core = nullptr;
    LinphoneCoreCbs* m_cbs = nullptr;
    LinphoneCall* m_call = nullptr;
    // The last call made, until the next: the stack lets it finish before it stops.
    LinphoneCall* m_last = nullptr;
    CallListener m_listener;
    bool m_answered = false;
    bool m_endedHere = false;
    bool m_rang = false;
    std::chrono::steady_clock::time_point m_invited;
};

} // namespace

extern "C" __attribute__((visibility("default"))) SipStack* CALLNEST_SIP_STACK_FACTORY() {
    return new LinphoneStack;
}
