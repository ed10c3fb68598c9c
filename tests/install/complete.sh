#!/usr/bin/env bash
# Prints, sorted and on one line, what the completion in $1 offers for the
# command line $2 (completed at its end), in the current folder.
set -eu
source "$1"
COMP_LINE=$2
read -ra COMP_WORDS <<< "$COMP_LINE"
if [[ $COMP_LINE == *' ' ]]; then
    COMP_WORDS+=('')
fi
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
_quilmo_cli
printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
