// The test hooks that belong to no single room: fault rules, the call and message
// records, the live-handle counts and the reset that puts every room back to its start.
#include "common/internal.h"

#include <cstdio>
#include <map>

namespace winlayer {
namespace {

struct CallRule {
    unsigned remaining;  // calls to let through before the one that fails
    bool every_call;
    bool fired = false;
};

struct HookState {
    std::map<std::string, CallRule> call_rules;
    unsigned allocation_fail_at = 0;  // 0: off; otherwise the allocation number that fails
    unsigned allocations = 0;
    size_t largest_allocation = 0;
    unsigned dibits_edit_at = 0;  // 0: off; otherwise GetDIBits calls left until the edit
    std::function<void(BITMAPINFOHEADER *)> dibits_edit;
    std::vector<std::string> call_log;
    std::vector<MessageRecord> message_log;
};

HookState &Hooks() {
    static HookState state;
    return state;
}

}  // namespace

bool ShouldFailCall(const char *function) {
    auto &rules = Hooks().call_rules;
    auto it = rules.find(function);
    if (it == rules.end()) return false;
    CallRule &rule = it->second;
    if (rule.fired) return rule.every_call;
    if (rule.remaining > 1) {
        --rule.remaining;
        return false;
    }
    rule.fired = true;
    return true;
}

bool ShouldFailAllocation() {
    HookState &hooks = Hooks();
    ++hooks.allocations;
    if (hooks.allocation_fail_at != 0 && hooks.allocations == hooks.allocation_fail_at) {
        hooks.allocation_fail_at = 0;
        return true;
    }
    return false;
}

void FailAllocation(unsigned nth) {
    HookState &hooks = Hooks();
    hooks.allocation_fail_at = nth == 0 ? 0 : hooks.allocations + nth;
}

void NoteAllocation(size_t bytes) {
    HookState &hooks = Hooks();
    if (bytes > hooks.largest_allocation) hooks.largest_allocation = bytes;
}

size_t LargestAllocation() { return Hooks().largest_allocation; }

unsigned AllocationCount() { return Hooks().allocations; }

void ResetAllocationCount() {
    HookState &hooks = Hooks();
    if (hooks.allocation_fail_at != 0) hooks.allocation_fail_at -= hooks.allocations;
    hooks.allocations = 0;
}

void FailCall(const std::string &function, unsigned nth, bool every_call) {
    if (nth == 0) {
        Hooks().call_rules.erase(function);
        return;
    }
    Hooks().call_rules[function] = CallRule{nth, every_call};
}

void EditDIBitsAnswer(unsigned nth, std::function<void(BITMAPINFOHEADER *)> edit) {
    Hooks().dibits_edit_at = nth;
    Hooks().dibits_edit = std::move(edit);
}

void EditDIBitsHeader(BITMAPINFOHEADER *header) {
    HookState &hooks = Hooks();
    if (hooks.dibits_edit_at == 0 || --hooks.dibits_edit_at != 0) return;
    hooks.dibits_edit(header);
}

void ClearCallFailures() { Hooks().call_rules.clear(); }

std::string FormatHandle(const void *handle) {
    if (handle == nullptr) return "null";
    char text[32];
    std::snprintf(text, sizeof text, "%#llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(handle)));
    return text;
}

std::string FormatName(LPCSTR name) {
    if (name == nullptr) return "null";
    if (IS_INTRESOURCE(name)) return std::to_string(static_cast<unsigned>(reinterpret_cast<uintptr_t>(name)));
    return std::string("\"") + name + "\"";
}

std::string FormatNumbers(std::initializer_list<long long> values) {
    std::string text;
    for (long long v : values) text += ", " + std::to_string(v);
    return text;
}

void LogCall(std::string line) { Hooks().call_log.push_back(std::move(line)); }
void ClearCallLog() { Hooks().call_log.clear(); }
const std::vector<std::string> &CallLog() { return Hooks().call_log; }

void LogMessage(const MessageRecord &record) {
    MessageRecord copy = record;
    copy.call_index = Hooks().call_log.size();
    Hooks().message_log.push_back(copy);
}
void ClearMessageLog() { Hooks().message_log.clear(); }
const std::vector<MessageRecord> &MessageLog() { return Hooks().message_log; }

size_t LiveHandles(HandleKind kind) {
    switch (kind) {
        case HandleKind::GlobalBlock: return kernel32::LiveGlobalBlocks();
        case HandleKind::LocalBlock: return kernel32::LiveLocalBlocks();
        case HandleKind::File: return kernel32::OpenFiles();
        case HandleKind::Window: return user32::LiveWindows();
        case HandleKind::DeviceContext: return gdi::LiveDeviceContexts();
        case HandleKind::Brush: return gdi::LiveBrushes();
        case HandleKind::Bitmap: return gdi::LiveBitmaps();
        case HandleKind::Palette: return gdi::LivePalettes();
    }
    return 0;
}

void Reset() {
    // Windows go first: destroying them releases their device contexts.
    user32::Reset();
    winmm::Reset();
    gdi::Reset();
    kernel32::Reset();
    HookState &hooks = Hooks();
    hooks = HookState{};
}

}  // namespace winlayer
