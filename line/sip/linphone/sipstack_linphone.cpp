// The SIP stack of the SIP line, on liblinphone. Built as a plug-in library of its own and
// loaded only when a SIP line opens: start-up with another kind of line never maps liblinphone
// and its dozens of dependencies.
#include "line/sip/sipstack.h"

#include <linphone/core.h>
#include <linphone/factory.h>
#include <linphone/logging.h>

#include <arpa/inet.h>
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
        if (m_core) {
            if (m_cbs) linphone_core_remove_callbacks(m_core, m_cbs);
            if (m_call) {
                linphone_call_terminate(m_call);
                release();
            }
            linphone_core_stop(m_core);
            linphone_core_unref(m_core);
        }
        if (m_cbs) linphone_core_cbs_unref(m_cbs);
        if (!m_silence.empty()) unlink(m_silence.c_str());
    }

    bool start(const SipConfig& config, CallListener listener, std::string* error) override {
        m_listener = std::move(listener);
        LinphoneFactory* factory = linphone_factory_get();
        if (getenv("CALLNEST_SIP_DEBUG"))
            linphone_logging_service_set_log_level(linphone_logging_service_get(),
                                                   LinphoneLogLevelMessage);
        // No configuration file: nothing the stack learns is written anywhere, the password
        // above all.
        // No database either: the stack keeps no call history or chat of its own.
        LinphoneConfig* settings = linphone_factory_create_config_from_string(
            factory, "[storage]\nuri=null\n[sound]\nplayback_dev_id=\n[misc]\n"
                     "max_calls=1\n[sip]\n");
        m_core = linphone_factory_create_core_with_config_3(factory, settings, nullptr);
        linphone_config_unref(settings);
        if (!m_core) {
            *error = "The SIP stack could not start";
            return false;
        }
        m_cbs = linphone_factory_create_core_cbs(factory);
        linphone_core_cbs_set_call_state_changed(m_cbs, &LinphoneStack::onCallState);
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
        linphone_core_set_use_files(m_core, TRUE);
        linphone_core_set_use_rfc2833_for_dtmf(m_core, config.dtmf == SipConfig::Dtmf::Rtp);
        linphone_core_set_use_info_for_dtmf(m_core, config.dtmf == SipConfig::Dtmf::Info);
        linphone_core_enable_video_capture(m_core, FALSE);
        linphone_core_enable_video_display(m_core, FALSE);
        // The far end's announcements go to the sound output; no sound card means files.
        linphone_core_set_ring(m_core, nullptr);
        linphone_core_set_ringback(m_core, nullptr);

        if (!config.password.empty() || config.registerAccount || !config.proxy.empty()) {
            LinphoneAddress* identity =
                linphone_factory_create_address(factory, config.account.c_str());
            if (!identity) {
                *error = "The account is not a SIP address";
                return false;
            }
            if (!config.password.empty()) {
                const char* user = linphone_address_get_username(identity);
                LinphoneAuthInfo* auth = linphone_factory_create_auth_info(
                    factory, user, config.authUser.empty() ? user : config.authUser.c_str(),
                    config.password.c_str(), nullptr, nullptr,
                    linphone_address_get_domain(identity));
                linphone_core_add_auth_info(m_core, auth);
                linphone_auth_info_unref(auth);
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
            LinphoneAccount* account = linphone_core_create_account(m_core, params);
            linphone_core_add_account(m_core, account);
            linphone_core_set_default_account(m_core, account);
            linphone_account_unref(account);
            linphone_account_params_unref(params);
            linphone_address_unref(identity);
        }
        if (linphone_core_start(m_core) != 0) {
            *error = "The SIP stack could not start";
            return false;
        }
        // Without audio flowing the stack stamps every touch tone with the same RTP time, and
        // the far end takes the third for a repeat of the second: send silence meanwhile.
        m_silence = writeSilence();
        linphone_core_set_play_file(m_core, m_silence.empty() ? nullptr : m_silence.c_str());
        linphone_core_set_record_file(m_core, nullptr);
        // The transports are bound by the first turns.
        for (int i = 0; i < 5; ++i)
            linphone_core_iterate(m_core);
        return true;
    }

    void iterate() override {
        if (m_core) linphone_core_iterate(m_core);
    }

    bool call(const std::string& uri) override {
        if (!m_core || m_call) return false;
        m_endedHere = false;
        m_call = linphone_core_invite(m_core, uri.c_str());
        if (!m_call) return false;
        linphone_call_ref(m_call);
        return true;
    }

    bool sendDtmf(char digit) override {
        return m_call && linphone_call_send_dtmf(m_call, digit) == 0;
    }

    void terminate() override {
        if (!m_call) return;
        m_endedHere = true;
        linphone_call_terminate(m_call);
    }

private:
    static void onCallState(LinphoneCore* core, LinphoneCall* call, LinphoneCallState state,
                            const char* message) {
        LinphoneCoreCbs* cbs = linphone_core_get_current_callbacks(core);
        auto* self = static_cast<LinphoneStack*>(linphone_core_cbs_get_user_data(cbs));
        if (self && self->m_listener && call == self->m_call)
            self->callState(state, message ? message : "");
    }

    void callState(LinphoneCallState state, const std::string& message) {
        switch (state) {
        case LinphoneCallStateOutgoingRinging:
        case LinphoneCallStateOutgoingEarlyMedia:
            m_listener(SipCallEvent::Ringing, 0, message);
            break;
        case LinphoneCallStateConnected:
        case LinphoneCallStateStreamsRunning:
            if (!m_answered) {
                m_answered = true;
                m_listener(SipCallEvent::Answered, 200, message);
            }
            break;
        case LinphoneCallStateError: {
            const LinphoneErrorInfo* info = linphone_call_get_error_info(m_call);
            const int code = info ? linphone_error_info_get_protocol_code(info) : 0;
            const char* phrase = info ? linphone_error_info_get_phrase(info) : nullptr;
            release();
            m_listener(SipCallEvent::Failed, code, phrase ? phrase : message);
            break;
        }
        case LinphoneCallStateEnd: {
            const bool answered = m_answered, here = m_endedHere;
            const LinphoneErrorInfo* info = linphone_call_get_error_info(m_call);
            const int code = info ? linphone_error_info_get_protocol_code(info) : 0;
            release();
            if (answered || here)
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

    std::string m_silence;
    LinphoneCore* m_core = nullptr;
    LinphoneCoreCbs* m_cbs = nullptr;
    LinphoneCall* m_call = nullptr;
    CallListener m_listener;
    bool m_answered = false;
    bool m_endedHere = false;
};

} // namespace

extern "C" __attribute__((visibility("default"))) SipStack* callnest_sip_stack_create() {
    return new LinphoneStack;
}
