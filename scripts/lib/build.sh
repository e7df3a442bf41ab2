# Sourced by the scripts that build into build/ (scripts/run.sh, scripts/test.sh): the one way they
# configure it, so that what one of them built the other reuses instead of building it again.
# Optimised without debug info: that compiles markedly faster, which keeps a first build short on
# a small machine.
plain_build_options=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2" "-DCMAKE_C_FLAGS_RELEASE=-O2")
