// The headless host: a virtual clock, input from a script, PNG frames on request.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/devices.h"
#include "platform/replace_file.h"
#include "platform/script.h"
#include "platform/shown_name.h"

namespace pc {
namespace {

constexpr uint64_t MS = 1000000;

class HeadlessHost final : public Host {
public:
    // Reads and parses the settings' input script; false, with the reason, when it cannot.
    bool start(const Config& config, BootFailure& failure) {
        config_ = config;
        const std::string& text = config.script_text;
        std::string name = config.script.empty() ? "(script)" : config.script;
        scripted_ = !text.empty() || !config.script.empty();
        std::string error;
        ScriptRead read = ScriptRead::ok;
        if (!text.empty() || config.script.empty()) {
            if (!parse_script(text, events_, error)) read = ScriptRead::bad;
        } else {
            read = read_script(config.script, events_, error);
            if (read != ScriptRead::unreadable)
                replace_note_input(config.script);  // no capture may write over it
        }
        if (read == ScriptRead::unreadable) {
            failure = {2,
                       "cannot read the input script " + shown_name(config.script) + ": " + error};
            return false;
        }
        if (read == ScriptRead::bad) {
            failure = {2, "input script " + shown_name(name) + ", " + error};
            return false;
        }
        last_event_ns_ = events_.empty() ? 0 : events_.back().time_ns;
        return true;
    }

    uint64_t now_ns() override { return now_; }

    void wait_until(uint64_t t) override {
        // Stop at every retrace start on the way when a frame grabber watches.
        while (observer_ && config_.retrace_hz > 0) {
            uint64_t r = next_retrace_after_ns(config_.retrace_hz, now_);
            if (r > t) break;
            deliver(r);
            now_ = r;
            observer_(observer_user_, r);
        }
        deliver(t);
        if (t > now_) now_ = t;
        watch_idle();
    }

    void set_retrace_observer(RetraceObserver observer, void* user) override {
        observer_ = observer;
        observer_user_ = user;
    }

    void poll() override { deliver(now_); }

    bool add_script(const std::string& text, std::string& error) override {
        std::vector<ScriptEvent> more;
        if (!parse_script(text, more, error)) return false;
        for (ScriptEvent& e : more) e.time_ns += now_;
        add_events(more);
        return true;
    }

    // A key from outside is one more event of the script, pressed at its very time.
    void press_key(const Key& key, uint64_t at_ns) override {
        ScriptEvent e;
        e.kind = ScriptEvent::Kind::key;
        e.time_ns = at_ns > now_ ? at_ns : now_;
        e.key = key;
        e.down = true;
        std::vector<ScriptEvent> press{e, e};
        press[1].down = false;
        add_events(press);
    }

private:
    // Adds events, their times on the machine's clock, after those already due at their times.
    void add_events(const std::vector<ScriptEvent>& more) {
        events_.erase(events_.begin(), events_.begin() + long(next_));
        next_ = 0;
        events_.insert(events_.end(), more.begin(), more.end());
        std::stable_sort(
            events_.begin(), events_.end(),
            [](const ScriptEvent& l, const ScriptEvent& r) { return l.time_ns < r.time_ns; });
        if (!events_.empty()) last_event_ns_ = events_.back().time_ns;
        asked_ = false;
    }

    void deliver(uint64_t until) {
        while (next_ < events_.size() && events_[next_].time_ns <= until) {
            const ScriptEvent& e = events_[next_++];
            if (e.time_ns > now_) now_ = e.time_ns;
            apply(e);
        }
    }

    void apply(const ScriptEvent& e) {
        switch (e.kind) {
            case ScriptEvent::Kind::move:
                mouse_motion(e.x, e.y);
                break;
            case ScriptEvent::Kind::button:
                mouse_button(e.button, e.down);
                break;
            case ScriptEvent::Kind::key:
                key_event(e.key, e.down);
                break;
            case ScriptEvent::Kind::close:
                request_close();
                break;
            case ScriptEvent::Kind::capture: {
                std::string dir = config_.capture_dir.empty() ? "." : config_.capture_dir;
                std::string path = dir + "/" + e.file;
                if (!write_png(path, scan_out())) {
                    std::fprintf(stderr, "%s: cannot write the capture %s: %s\n",
                                 program_invocation_short_name, shown_name(path).c_str(),
                                 replace_failure(errno).c_str());
                }
                break;
            }
        }
    }

    // A program left running after its script has ended is asked to end, and stopped if it
    // does not, so that an unattended run always finishes.
    void watch_idle() {
        if (next_ < events_.size() || config_.idle_timeout_ms <= 0) return;
        uint64_t limit = uint64_t(config_.idle_timeout_ms) * MS;
        if (!asked_ && now_ > last_event_ns_ + limit) {
            asked_ = true;
            asked_at_ = now_;
            // Said aloud, so that a replay cut short this way is never taken for a whole one.
            std::fprintf(stderr,
                         "%s: no input for %d ms %s; asking the program to end "
                         "(INK_IDLE_TIMEOUT_MS=0 waits for ever)\n",
                         program_invocation_short_name, config_.idle_timeout_ms,
                         scripted_ ? "after the script ended" : "(no input script was given)");
            request_close();
        } else if (asked_ && now_ > asked_at_ + limit) {
            std::fprintf(stderr, "%s: the program did not end when asked to\n",
                         program_invocation_short_name);
            std::_Exit(3);
        }
    }

    Config config_;
    std::vector<ScriptEvent> events_;
    size_t next_ = 0;
    uint64_t now_ = 0;
    uint64_t last_event_ns_ = 0;
    bool scripted_ = false;  // a script was given, so its end can be spoken of
    RetraceObserver observer_ = nullptr;
    void* observer_user_ = nullptr;
    bool asked_ = false;
    uint64_t asked_at_ = 0;
};

}  // namespace

std::unique_ptr<Host> make_headless_host(Machine& m, BootFailure& failure) {
    auto host = std::make_unique<HeadlessHost>();
    if (!host->start(m.config, failure)) return nullptr;
    return host;
}

}  // namespace pc
