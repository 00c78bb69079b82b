# The mGBA half of scripts/peer-check, sourced by it once `emulate` (the VBA emulator under
# Xvfb) is defined. A cartridge whose result does not depend on timing (tests/peer/
# hash_cartridge.s: a hash of its work into SRAM) runs in mGBA 0.10 (headless, through
# libmgba) and in VBA; a state each one saved while it worked is converted both ways,
# directly and through a .sv0, and the other emulator (and the same one, after a round trip)
# must reach the same hash from it, and mGBA must load every state without a warning.
# Prints how many frames mGBA runs from each state until the work is done: a figure of how
# the two emulators' timing differs. Sets mgba_failed.
vantrixer_install mgba-sdl libmgba-dev gcc
mgba_failed=0
hash=$work/hash; mkdir -p "$hash"
arm-none-eabi-as -I tests/peer -o "$hash/cart.o" tests/peer/hash_cartridge.s
arm-none-eabi-ld -e start -Ttext=0x08000000 -o "$hash/cart.elf" "$hash/cart.o"
arm-none-eabi-objcopy -O binary "$hash/cart.elf" "$hash/game.gba"
gcc -O1 -Wall -o "$hash/runner" tests/peer/mgba_runner.c -lmgba
cart=$hash/game.gba
frames=1800  # 30 s of emulated time: the work takes about 8 s

# in_mgba LABEL STATE: the first 12 bytes of the SRAM (hash, count, "DONE") mGBA reaches from
# STATE, and the frames it took; a warning of mGBA's own fails the check.
in_mgba() {
  local out=$hash/mgba-$1
  if ! "$hash/runner" "$cart" "$frames" --load "$2" --battery "$out.sav" --done 1 >"$out.frames" 2>"$out.log" ||
     grep -q '^mgba:' "$out.log"; then
    echo "mGBA ($1): the state was refused or warned about:"; cat "$out.log"; mgba_failed=1; return
  fi
  echo "$(head -c 12 "$out.sav" | od -An -tx1 | tr -d ' \n') after $(cat "$out.frames") frames"
}

# in_vba LABEL STATE: the same in VBA (no frame count: it is run for a fixed time).
in_vba() {
  local dir=$hash/vba-$1
  mkdir -p "$dir/.vba"; cp "$cart" "$dir/game.gba"; cp "$2" "$dir/.vba/game1.sgm"
  emulate "$dir" load
  if [ -s "$dir/.vba/game.sav" ]; then
    echo "$(head -c 12 "$dir/.vba/game.sav" | od -An -tx1 | tr -d ' \n')"
  else
    echo "no battery save"
  fi
}

hash_of() { echo "${1%% *}"; }

check() {  # check LABEL EXPECTED GOT
  if [ "$(hash_of "$2")" = "$(hash_of "$3")" ] && [[ "$3" == *444f4e45* ]]; then
    echo "hash cartridge ($1): $3 — the same result"
  else
    echo "hash cartridge ($1): $3 — DIFFERS from $2"; mgba_failed=1
  fi
}

# mGBA saves a state while the cartridge works, and runs on from it.
"$hash/runner" "$cart" 200 --save "$hash/mgba.ss1" 2>"$hash/save.log"
from_boot=$("$hash/runner" "$cart" "$frames" --done 1)
expected=$(in_mgba original "$hash/mgba.ss1")
echo "hash cartridge: mGBA from boot is done after $from_boot frames; from its state saved at frame 200: $expected"
(cd "$hash" && "$cli" to-sgm -q mgba.ss1 --rom game.gba -o from-mgba1.sgm &&
  "$cli" to-sv0 -q mgba.ss1 -o from-mgba.sv0 &&
  "$cli" to-sgm -q from-mgba.sv0 --rom game.gba -o through-sv0-1.sgm &&
  "$cli" to-mgba -q from-mgba1.sgm --rom game.gba -o round-sgm.ss2 &&
  "$cli" to-mgba -q from-mgba.sv0 --rom game.gba -o round-sv0.ss3)
check "mGBA -> .sgm -> VBA" "$expected" "$(in_vba from-mgba "$hash/from-mgba1.sgm")"
check "mGBA -> .sv0 -> .sgm -> VBA" "$expected" "$(in_vba through-sv0 "$hash/through-sv0-1.sgm")"
check "mGBA -> .sgm -> mGBA" "$expected" "$(in_mgba round-sgm "$hash/round-sgm.ss2")"
check "mGBA -> .sv0 -> mGBA" "$expected" "$(in_mgba round-sv0 "$hash/round-sv0.ss3")"

# VBA saves a state while the cartridge works, and runs on from it.
mkdir -p "$hash/vba-made"; cp "$cart" "$hash/vba-made/game.gba"
emulate "$hash/vba-made" save
vba_state=$hash/vba-made/.vba/game1.sgm
if [ ! -s "$vba_state" ]; then
  echo "hash cartridge: VBA saved no state"; mgba_failed=1
else
  vba_expected=$(in_vba original "$vba_state")
  echo "hash cartridge: VBA from its own state: $vba_expected"
  cp "$vba_state" "$hash/vba1.sgm"
  (cd "$hash" && "$cli" to-mgba -q vba1.sgm --rom game.gba -o from-vba.ss4 &&
    "$cli" to-sv0 -q vba1.sgm -o from-vba.sv0 && "$cli" to-mgba -q from-vba.sv0 --rom game.gba -o from-vba-sv0.ss5)
  check "VBA -> mGBA" "$vba_expected" "$(in_mgba from-vba "$hash/from-vba.ss4")"
  check "VBA -> .sv0 -> mGBA" "$vba_expected" "$(in_mgba from-vba-sv0 "$hash/from-vba-sv0.ss5")"
fi
