# fish completion for tidewell: its options, and for --kill, --list and the waits the ports that listen now.
function __tidewell_ports
    ss -Htln 2>/dev/null | awk '{ n = split($4, a, ":"); print a[n] }' | sort -un
end

complete -c tidewell -f
complete -c tidewell -s h -l help -d 'Show the options, then exit'
complete -c tidewell -s v -l version -d 'Show the version, then exit'
complete -c tidewell -l list -d 'Print the listening ports, then exit'
complete -c tidewell -l json -d 'With --list: print them as JSON'
complete -c tidewell -l kill -d 'End what listens on the ports named'
complete -c tidewell -l force -d 'With --kill: SIGKILL instead of SIGTERM'
complete -c tidewell -l yes -d 'With --kill: ask nothing first'
complete -c tidewell -l wait -d 'Exit once something listens on the port'
complete -c tidewell -l wait-free -d 'Exit once nothing listens on the port'
complete -c tidewell -l timeout -x -d 'With --wait or --wait-free: seconds to wait at most'
complete -c tidewell -l snapshot -r -F -d 'Draw the panel into a PNG file'
complete -c tidewell -n '__fish_seen_argument -l kill -l list -l wait -l wait-free' -a '(__tidewell_ports)' -d 'Listening port'
