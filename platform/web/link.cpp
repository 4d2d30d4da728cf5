// The page's link to a rooms server: the browser's own WebSocket, held by
// the page (Module.strandor.link* in platform/web/device.js). Messages come
// whole and in order; each one wakes the game's wait, as a key does, so the
// wait for a tick's inputs ends as soon as they are here. The bytes are
// decoded here by the online core, never in the page.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/net/transport.h"
#include "platform/web/web.h"

namespace {

EM_JS(int, page_link_open, (const char* url), { return Module.strandor.linkOpen(UTF8ToString(url)); });
EM_JS(int, page_link_send, (int id, const char* bytes, int size), {
    return Module.strandor.linkSend(id, HEAPU8.slice(bytes, bytes + size)) ? 1 : 0;
});
// The size of the next message that came, or -1 when none waits.
EM_JS(int, page_link_next_size, (int id), { return Module.strandor.linkNextSize(id); });
// Copies the next message to `to` (as large as its size) and drops it.
EM_JS(void, page_link_take, (int id, char* to), { HEAPU8.set(Module.strandor.linkTake(id), to); });
// 0 connecting, 1 open, 2 closed.
EM_JS(int, page_link_status, (int id), { return Module.strandor.linkStatus(id); });
EM_JS(int, page_link_why, (int id, char* to, int room), {
    const why = Module.strandor.linkWhy(id);
    stringToUTF8(why, to, room);
    return lengthBytesUTF8(why);
});
EM_JS(void, page_link_close, (int id), { Module.strandor.linkClose(id); });

int id_of(void* state) { return static_cast<int>(reinterpret_cast<std::intptr_t>(state)); }

bool send(void* state, std::string_view message) {
    return page_link_send(id_of(state), message.data(), static_cast<int>(message.size())) != 0;
}

bool receive(void* state, std::string& message) {
    const int size = page_link_next_size(id_of(state));
    if (size < 0) return false;
    message.resize(static_cast<std::size_t>(size));
    page_link_take(id_of(state), message.data());
    return true;
}

LinkStatus status(void* state, std::string& why) {
    const int at = page_link_status(id_of(state));
    if (at == 0) return LinkStatus::Connecting;
    if (at == 1) return LinkStatus::Open;
    char text[256];
    const int bytes = page_link_why(id_of(state), text, sizeof text);
    why.assign(text, static_cast<std::size_t>(std::min<int>(bytes, sizeof text - 1)));
    return LinkStatus::Closed;
}

// The page's one wait, which a message ends early.
void wait(void* state, int max_ms) {
    if (page_link_next_size(id_of(state)) >= 0 || page_link_status(id_of(state)) == 2) return;
    web_yield(max_ms, false);
}

void close(void* state) { page_link_close(id_of(state)); }

const TransportOps web_link_ops = {send, receive, status, wait, close};

}  // namespace

Link web_link_open(const std::string& url) {
    return {&web_link_ops, reinterpret_cast<void*>(static_cast<std::intptr_t>(page_link_open(url.c_str())))};
}
