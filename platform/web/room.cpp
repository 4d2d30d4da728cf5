// The room as the page's room screen shows it (platform/web/device.js hands
// it to web/page.js): the code, this machine's seat, the players with their
// round trips, the watchers, and why the link closed or the room refused.
#include <string>

#include "platform/online/peer.h"
#include "platform/web/web.h"

namespace {

// Names and the room's lines are printable ASCII; anything else is dropped.
void quoted(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        if (c < 32 || c > 126) continue;
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
}

const char* stage_name(online::PeerStage stage) {
    switch (stage) {
    case online::PeerStage::Idle: return "idle";
    case online::PeerStage::Hello: return "hello";
    case online::PeerStage::Lobby: return "lobby";
    case online::PeerStage::Session: return "session";
    case online::PeerStage::Refused: return "refused";
    }
    return "idle";
}

}  // namespace

std::string web_room_json(const online::Peer& peer, LinkStatus status, const std::string& why) {
    std::string out = "{\"stage\":";
    quoted(out, peer.ended ? "ended" : status == LinkStatus::Closed && peer.stage != online::PeerStage::Refused
                                           ? "closed" : stage_name(peer.stage));
    out += ",\"code\":";
    quoted(out, peer.code);
    out += ",\"seat\":" + std::to_string(peer.stage == online::PeerStage::Session ? peer.session.seat : peer.lobby_seat);
    out += ",\"watching\":" + std::string(peer.hello.role == online::Role::Watch ? "true" : "false");
    out += ",\"players\":[";
    for (std::size_t i = 0; i < peer.lobby.seats.size(); ++i) {
        const online::LobbySeat& s = peer.lobby.seats[i];
        out += i ? ",{\"seat\":" : "{\"seat\":";
        out += std::to_string(s.seat) + ",\"name\":";
        quoted(out, s.name);
        out += ",\"ms\":" + std::to_string(s.round_trip_ms) + "}";
    }
    out += "],\"watchers\":" + std::to_string(peer.lobby.watchers) + ",\"why\":";
    quoted(out, peer.stage == online::PeerStage::Refused ? peer.refusal : peer.ended ? peer.end.text : why);
    return out + "}";
}
