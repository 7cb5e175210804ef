# bash completion for tidewell: its options, and for --kill, --list and the waits the ports that listen now.
_tidewell_ports() {
    ss -Htln 2>/dev/null | awk '{ n = split($4, a, ":"); print a[n] }' | sort -un
}

_tidewell() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    case $prev in
        --snapshot) COMPREPLY=($(compgen -f -X '!*.png' -- "$cur") $(compgen -d -- "$cur")); return ;;
        --timeout) return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '--help --version --list --json --kill --force --yes --wait --wait-free
                                  --timeout --snapshot' -- "$cur"))
        return
    fi
    local word
    for word in "${COMP_WORDS[@]}"; do
        case $word in
            --kill|--list|--wait|--wait-free) COMPREPLY=($(compgen -W "$(_tidewell_ports)" -- "$cur")); return ;;
        esac
    done
}
complete -F _tidewell tidewell
