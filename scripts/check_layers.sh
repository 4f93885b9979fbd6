#!/usr/bin/env bash
# Fails when the runtime or the host names a guest program's routine, module
# address or global: they know a program only through what it registers
# (runtime/machine/guest_program.h).
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
layers=(runtime host)

# No include of the guest programs' code.
if hits=$(grep -rnE '#include "(game|bumper)/' "${layers[@]}"); then
  echo "check_layers: the runtime or the host includes a guest program's header:"; echo "$hits"; status=1
fi

# No routine name of either program, as a word (outside comments). A few of
# the game's bindings are named as the system services they call, which the
# runtime provides under the same names.
names=$(sed -nE 's/^ROUTINE_(DECL|ENTRY)\(([A-Za-z0-9_]+),.*/\2/p' game/routine_table.h bumper/routine_table.h | sort -u)
shared='main|nvr_free_space|sm_out|attenuation'
pattern=$(echo "$names" | grep -vxE "$shared" | paste -sd '|')
code_only() { sed -E 's#//.*##'; }
if hits=$(grep -rnwE "($pattern)" --include='*.cpp' --include='*.h' "${layers[@]}" |
          while IFS= read -r line; do
            text=$(printf '%s' "${line#*:*:}" | code_only)
            if printf '%s' "$text" | grep -qwE "($pattern)"; then printf '%s\n' "$line"; fi
          done | grep .); then
  echo "check_layers: the runtime or the host names a guest routine:"; echo "$hits"; status=1
fi

# No address inside the programs' translated code (0x0e0048 to 0x120056; the
# memory map's load addresses, 0x0e0000 and 0x100000, are the player's), and
# no global below A5 written out; comments aside.
if hits=$(grep -rniE '0x0*(0e[0-9a-f]{4}|1[01][0-9a-f]{4}|120[0-4][0-9a-f]{2}|1205[0-5][0-9a-f])\b|expected_a5 *- *[0-9]|a\[5\] *- *[0-9]' \
               --include='*.cpp' --include='*.h' "${layers[@]}" | grep -viE '^[^:]+:[0-9]+: *//' |
          grep -viE '\b0x0*(0e0000|100000)\b'); then
  echo "check_layers: the runtime or the host names an address of a guest program's code or globals:"; echo "$hits"; status=1
fi
exit $status
