# Sourced at the top of a benchmark's run script, before anything else: runs the script again in a
# network namespace of its own with loopback up. The sandbox and the settings use fixed ports, which
# another run on the same machine may hold, and the application must not reach another run's servers.
if [[ -z ${QUILLORA_BENCH_OWN_NETWORK:-} ]]; then
  export QUILLORA_BENCH_OWN_NETWORK=1
  if ((EUID == 0)); then own_network=(unshare --net); else own_network=(unshare --user --map-root-user --net); fi
  exec "${own_network[@]}" -- bash -c 'ip link set lo up && exec "$0" "$@"' "$0" "$@"
fi
