// How many cores the process may run on: the CPUs of its affinity mask, which taskset,
// a container's cpuset or systemd's CPUAffinity= and AllowedCPUs= narrow, not every CPU
// of the machine. Thread pools sized by it run one thread per core they can have.
#pragma once

namespace threads {

// At least 1.
unsigned usable_cores();

}  // namespace threads
