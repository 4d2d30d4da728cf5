# A real link for the online tests and benchmarks, sourced by tests/net/run
# and bench/net_link: network namespaces of this run's own, the rooms server's
# and one for each peer, each peer joined to the server by a vde wire whose
# wirefilter delays it, nftables dropping a share of what comes in. Nothing
# leaves these namespaces; link_down (on EXIT, through the trap that link_up
# sets) takes them all away again.
#
#   link_missing                   names a tool that is missing, if any
#   link_up PEERS DELAY JITTER LOSS  one-way delay ms ± jitter ms, loss % each way
#   in_rooms CMD... / in_peer K CMD...   runs CMD in that namespace
#   link_bytes K                   "sent received" bytes on peer K's wire, frames whole
#   link_set_loss LOSS             the loss % each way from now on
#   link_rooms_start PROGRAM       strandor-rooms in its namespace, on $LINK_ROOMS:8000
#   link_session NET_PEER N SECONDS START_AFTER_MS
#                                  N scripted peers (tests/net/net_peer) play one
#                                  session over the link; each one's line in
#                                  $LINK_DIR/peerK.out; false unless all played
#   link_start_peers (the same arguments), link_wait_peer K
#                                  the same in two steps, the pids in LINK_PIDS
#   peer_field K NAME              a field of peer K's line
#
# The rooms server's address is $LINK_ROOMS.

LINK_NAME=strandor-net-$$
LINK_DIR=""
LINK_PEERS=0
LINK_ROOMS=10.213.0.1

link_missing() {
    local tool
    [ "$(id -u)" -eq 0 ] || { echo "root (network namespaces)"; return 0; }
    for tool in ip nft vde_switch wirefilter ping; do
        command -v "$tool" >/dev/null || { echo "$tool"; return 0; }
    done
    [ -c /dev/net/tun ] || { echo "/dev/net/tun"; return 0; }
    return 1
}

in_rooms() { ip netns exec "$LINK_NAME-rooms" "$@"; }
in_peer() { local k=$1; shift; ip netns exec "$LINK_NAME-p$k" "$@"; }

link_bytes() {
    in_peer "$1" sh -c 'echo $(cat /sys/class/net/tap0/statistics/tx_bytes) $(cat /sys/class/net/tap0/statistics/rx_bytes)'
}

link_down() {
    local pidfile pid ns
    [ -n "$LINK_DIR" ] || return 0
    # Only what this run started: its own pid files, and what runs in its own namespaces.
    for pidfile in "$LINK_DIR"/*.pid; do
        [ -f "$pidfile" ] && pid=$(cat "$pidfile") && [ -n "$pid" ] && kill "$pid" 2>/dev/null
    done
    for ns in $(ip netns list | awk '{print $1}' | grep "^$LINK_NAME-"); do
        for pid in $(ip netns pids "$ns" 2>/dev/null); do kill "$pid" 2>/dev/null; done
    done
    sleep 0.2
    for ns in $(ip netns list | awk '{print $1}' | grep "^$LINK_NAME-"); do
        for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -9 "$pid" 2>/dev/null; done
        ip netns del "$ns" 2>/dev/null
    done
    rm -rf "$LINK_DIR"
    LINK_DIR=""
}

# A switch in namespace NS with its own tap there, at ADDRESS.
link_switch() {  # ns, socket name, address
    local ns=$1 sock=$LINK_DIR/$2 address=$3 tries
    ip netns add "$ns" || return 1
    ip netns exec "$ns" ip link set lo up
    ip netns exec "$ns" vde_switch -s "$sock" -t tap0 -d -p "$sock.pid" </dev/null >/dev/null 2>&1 || return 1
    for tries in $(seq 50); do
        ip netns exec "$ns" ip link show tap0 >/dev/null 2>&1 && [ -S "$sock/ctl" ] && break
        sleep 0.1
    done
    ip netns exec "$ns" ip link set tap0 up &&
        ip netns exec "$ns" ip addr add "$address/24" dev tap0
}

# What comes in is dropped at LOSS in a hundred: on the peers' side what the
# room sends, on the room's side what the peers send.
link_loss() {  # ns, loss
    [ "$2" -gt 0 ] || return 0
    ip netns exec "$1" nft -f - <<EOF
table inet strandor_loss {
    chain input {
        type filter hook input priority 0; policy accept;
        iifname "tap0" numgen random mod 100 < $2 drop
    }
}
EOF
}

link_set_loss() {  # loss %
    local ns
    for ns in $(ip netns list | awk '{print $1}' | grep "^$LINK_NAME-"); do
        ip netns exec "$ns" nft delete table inet strandor_loss 2>/dev/null
        link_loss "$ns" "$1" || return 1
    done
}

link_rooms_start() {  # program
    local tries
    in_rooms "$1" --listen "$LINK_ROOMS:8000" >"$LINK_DIR/rooms.out" 2>&1 &
    echo $! >"$LINK_DIR/rooms-server.pid"
    for tries in $(seq 50); do
        grep -q "listening on" "$LINK_DIR/rooms.out" 2>/dev/null && return 0
        sleep 0.1
    done
    echo "strandor-rooms did not start: $(cat "$LINK_DIR/rooms.out")"
    return 1
}

# Starts the session's peers in the background (their pids in LINK_PIDS);
# false when the host got no room code.
link_start_peers() {  # net_peer, peers, seconds, start after ms
    local program=$1 peers=$2 seconds=$3 after=$4 k code="" tries limit
    # The room filling, the play and slack for a slow link; never longer.
    limit=$((30 + seconds * 3 + after / 1000))
    rm -f "$LINK_DIR"/peer*.out "$LINK_DIR"/peer*.err
    timeout "$limit" ip netns exec "$LINK_NAME-p1" "$program" "ws://$LINK_ROOMS:8000" --players "$peers" \
        --seconds "$seconds" --start-after "$after" >"$LINK_DIR/peer1.out" 2>"$LINK_DIR/peer1.err" &
    LINK_PIDS=($!)
    for tries in $(seq 100); do
        code=$(sed -n 's/^code \([A-Z]*\)$/\1/p' "$LINK_DIR/peer1.out")
        [ -n "$code" ] && break
        sleep 0.1
    done
    [ -n "$code" ] || { echo "the host got no room code: $(cat "$LINK_DIR/peer1.err")"; wait "${LINK_PIDS[0]}"; return 1; }
    for k in $(seq 2 "$peers"); do
        timeout "$limit" ip netns exec "$LINK_NAME-p$k" "$program" "ws://$LINK_ROOMS:8000/$code" \
            --seconds "$seconds" >"$LINK_DIR/peer$k.out" 2>"$LINK_DIR/peer$k.err" &
        LINK_PIDS+=($!)
    done
}

# Waits for peer K (and says how it ended when it failed).
link_wait_peer() {  # peer
    local status
    wait "${LINK_PIDS[$(($1 - 1))]}"
    status=$?
    [ "$status" -eq 0 ] || echo "  peer $1: status $status $(cat "$LINK_DIR/peer$1.err")"
    return $status
}

link_session() {  # net_peer, peers, seconds, start after ms
    local k status=0
    link_start_peers "$@" || return 1
    for k in $(seq "$2"); do link_wait_peer "$k" || status=1; done
    return $status
}

peer_field() {  # peer, name
    sed -n "s/^peer .*\b$2=\([^ ]*\).*/\1/p" "$LINK_DIR/peer$1.out"
}

link_up() {  # peers, one-way delay ms, jitter ms, loss %
    local peers=$1 delay=$2 jitter=$3 loss=$4 k tries
    LINK_DIR=$(mktemp -d /tmp/strandor-net.XXXXXX)
    LINK_PEERS=$peers
    trap link_down EXIT
    trap 'exit 130' INT TERM
    link_switch "$LINK_NAME-rooms" rooms "$LINK_ROOMS" || return 1
    link_loss "$LINK_NAME-rooms" "$loss" || return 1
    for k in $(seq "$peers"); do
        link_switch "$LINK_NAME-p$k" "p$k" "10.213.0.$((10 + k))" || return 1
        link_loss "$LINK_NAME-p$k" "$loss" || return 1
        # Uniform within ± jitter each way: the round trip is 2 × delay ± 2 × jitter at most.
        wirefilter -v "$LINK_DIR/rooms:$LINK_DIR/p$k" -d "$delay+${jitter}U" \
            --daemon --pidfile "$LINK_DIR/wire$k.pid" </dev/null >/dev/null 2>&1 || return 1
    done
    # Every peer reaches the room before anything runs over the link.
    for k in $(seq "$peers"); do
        for tries in $(seq 20); do
            in_peer "$k" ping -c 1 -W 1 -q "$LINK_ROOMS" >/dev/null 2>&1 && break
            [ "$tries" -lt 20 ] || { echo "peer $k does not reach the room's namespace"; return 1; }
        done
    done
}
