# Sourced by every script that builds: MF_JOBS caps the parallel jobs of
# every build and test run, by default one per core.
export MF_JOBS=${MF_JOBS:-$(nproc)}
