#!/bin/sh
# A one-node Slurm cluster of this host in a private folder, for the cluster tests:
# munged, slurmctld and slurmd as background processes, each with its files in DIR.
#   slurm_cluster.sh start DIR   exits 0 once sinfo shows the node idle, 77 (a skip)
#                                with the reason when Slurm cannot start here, 1 when it
#                                was started and failed (its logs are printed)
#   slurm_cluster.sh stop DIR    stops exactly the processes that `start` began
# Meanwhile SLURM_CONF=DIR/slurm.conf points the Slurm commands at the cluster. Needs
# root (slurmd starts the jobs) and Debian's slurm-wlm and munge.
set -eu
action=${1:-}
dir=${2:-}
[ -n "$action" ] && [ -n "$dir" ] || { echo "usage: $0 start|stop DIR" >&2; exit 2; }

skip() {
  echo "SKIP: $*; the cluster tests did not run"
  exit 77
}

stop() {
  for name in slurmd slurmctld munged; do
    [ -f "$dir/$name.started" ] || continue
    pid=$(cat "$dir/$name.started")
    kill "$pid" 2>/dev/null || true
    # A daemon that ignores the polite signal within ten seconds is killed.
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$dir/$name.started"
  done
}

if [ "$action" = stop ]; then
  stop
  exit 0
fi
[ "$action" = start ] || { echo "usage: $0 start|stop DIR" >&2; exit 2; }

[ "$(id -u)" = 0 ] || skip "Slurm's slurmd must run as root to start jobs, and this is $(id -un)"
for command in munged slurmctld slurmd sinfo sbatch squeue scancel python3; do
  command -v "$command" >/dev/null 2>&1 ||
    skip "$command is not installed (Debian: slurm-wlm and munge)"
done

# slurmd starts its cgroup plugin whatever the configuration; a chroot often has none.
awk '$2 == "/sys/fs/cgroup" { found = 1 } END { exit !found }' /proc/mounts 2>/dev/null ||
  skip "slurmd needs a cgroup file system at /sys/fs/cgroup, and this host has none mounted"

mkdir -p "$dir/state" "$dir/spool"
chmod 700 "$dir"
dir=$(cd "$dir" && pwd)
# A fresh key for this cluster alone, readable by its owner only, as munged demands.
rm -f "$dir/munge.key"
dd if=/dev/urandom of="$dir/munge.key" bs=1024 count=1 2>/dev/null
chmod 400 "$dir/munge.key"

# Two free ports, so that a Slurm already on this host is left alone.
ports=$(python3 -c 'import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(" ".join(str(x.getsockname()[1]) for x in s))')
controller_port=${ports% *}
node_port=${ports#* }
host=$(hostname -s)
# This host's CPUs and memory, as slurmd itself counts them.
node=$(slurmd -C 2>/dev/null | sed -n 's/^\(NodeName=.*\)$/\1/p' | head -n 1)
[ -n "$node" ] || skip "slurmd -C could not describe this host"

cat >"$dir/slurm.conf" <<CONF
ClusterName=ternwick
SlurmctldHost=$host(127.0.0.1)
SlurmUser=root
SlurmdUser=root
SlurmctldPort=$controller_port
SlurmdPort=$node_port
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$dir/munge.socket
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
MpiDefault=none
SwitchType=switch/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/filetxt
JobCompLoc=$dir/jobs.log
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
MinJobAge=600
KillWait=5
$node NodeAddr=127.0.0.1 State=UNKNOWN
PartitionName=main Nodes=ALL Default=YES MaxTime=INFINITE State=UP
CONF

failed() {
  echo "FAILED: $*"
  for log in munged slurmctld slurmd; do
    [ -f "$dir/$log.log" ] && { echo "--- $log.log"; tail -n 30 "$dir/$log.log"; }
  done
  stop
  exit 1
}

munged --foreground --force --key-file="$dir/munge.key" --socket="$dir/munge.socket" \
  --pid-file="$dir/munged.pid" --log-file="$dir/munged.log" --seed-file="$dir/munged.seed" \
  >/dev/null 2>&1 &
echo $! >"$dir/munged.started"
for _ in $(seq 1 100); do [ -S "$dir/munge.socket" ] && break; sleep 0.1; done
[ -S "$dir/munge.socket" ] || failed "munged did not start"

export SLURM_CONF="$dir/slurm.conf"
slurmctld -D -i >/dev/null 2>&1 &
echo $! >"$dir/slurmctld.started"
slurmd -D >/dev/null 2>&1 &
echo $! >"$dir/slurmd.started"

for _ in $(seq 1 600); do
  state=$(sinfo -h -o %T 2>/dev/null || true)
  [ "$state" = idle ] && exit 0
  for name in munged slurmctld slurmd; do
    kill -0 "$(cat "$dir/$name.started")" 2>/dev/null || failed "$name stopped"
  done
  sleep 0.1
done
failed "the node is not idle after a minute (sinfo: ${state:-nothing})"
