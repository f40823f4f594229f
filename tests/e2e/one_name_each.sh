#!/bin/sh
# one_name_each.sh FOLDER PROGRAM...: fails, naming them, where a program has a second name
# (a hard link left in FOLDER by a journey).
folder="$1"
shift
status=0
for program in "$@"; do
  names=$(stat -c %h "$program") || exit 1
  if [ "$names" != 1 ]; then
    echo "$program has $names names:"
    find "$folder" -samefile "$program" 2>/dev/null
    status=1
  fi
done
exit $status
