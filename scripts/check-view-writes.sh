#!/usr/bin/env bash
# Screens only draw: no file of src/views/ changes the loaded packet, its index or its
# current item.  Those writes belong to control.
set -eu
root=${1:-.}
# The members of LoadedPacket that change it, and the editing operations over it.
writers='Scan|Close|Reload|BeginWrite|EndWrite|IndexGrowth|WriteEntry|WriteHeader'
writers+='|SetCurrentToSystem|SetCurrentSenders|NoteDeleted|NoteRestored'
writers+='|DeleteItem|RestoreItem|TruncateAt|Rewrite'
if grep -nE "(\.|->)($writers)\(|packet::($writers)\(" "$root"/src/views/*.h "$root"/src/views/*.cpp; then
  echo "views write the packet (above); that belongs to control" >&2
  exit 1
fi
echo "no view writes the packet"
