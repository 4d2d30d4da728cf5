# Installs the Debian packages named in "$@" that are missing. Sourced by
# play.sh and test.sh so that a fresh machine needs nothing but these scripts.
install_missing() {
    local missing=()
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing ${missing[*]} ..."
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq </dev/null >/dev/null &&
        $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null >/dev/null
}
