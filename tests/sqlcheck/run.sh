#!/bin/sh
# Runs the T-SQL checks for CTest. Exit 77 (skipped) when the parser is not installed;
# install it with: npm ci --prefix tests/sqlcheck
#   run.sh statements DUMP_PROGRAM [schema.sql ...]   every statement and script parses
#   run.sh selftest                                   the check catches what it should
dir=$(cd "$(dirname "$0")" && pwd)
if [ ! -d "$dir/node_modules/antlr4ts-sql" ]; then
    echo "SKIPPED: the T-SQL parser is not installed; run: npm ci --prefix tests/sqlcheck"
    exit 77
fi
case "$1" in
    selftest)
        exec node --test "$dir/check.test.js"
        ;;
    statements)
        dump="$2"
        shift 2
        json=$(mktemp) || exit 1
        trap 'rm -f "$json"' EXIT
        "$dump" --json > "$json" || exit 1
        node "$dir/check.js" "$json" "$@"
        ;;
    *)
        echo "usage: run.sh statements DUMP_PROGRAM [schema.sql ...] | run.sh selftest" >&2
        exit 2
        ;;
esac
