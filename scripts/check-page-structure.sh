#!/usr/bin/env bash
# Measures how findable the page models and the manage-media window are:
# headers in src/pages over 300 lines, and classes whose members are defined
# in more than one .cpp file (a class whose methods need several files is
# several classes).
#
#   scripts/check-page-structure.sh [folder ...]   (default src/pages src/managemedia)
#
# Prints what it finds; exits 1 when there is anything, 0 when there is not.
set -euo pipefail
cd "$(dirname "$0")/.."

folders=("$@")
[[ ${#folders[@]} -gt 0 ]] || folders=(src/pages src/managemedia)
max_header_lines=300
status=0

while read -r lines file; do
    [[ "$file" == total ]] && continue
    if (( lines > max_header_lines )); then
        echo "header over $max_header_lines lines: $file ($lines)"
        status=1
    fi
done < <(find src/pages -name '*.h' -print0 | xargs -0 wc -l)

# A definition starts in the first column (the project's formatting):
# `Type Owner::name(` or `Owner::Owner(`, the return type possibly on the
# line above. Its owner is the namespace the file has open at that line plus
# the qualifier (less the project's own `rc`); a definition that only
# namespaces qualify is a free function.
namespaces=$(grep -rhoP '^\s*namespace\s+\K[A-Za-z_][A-Za-z0-9_:]*' src | tr ':' '\n' | grep -v '^$' | sort -u)
definitions=$(
    find "${folders[@]}" -name '*.cpp' -print0 | xargs -0 awk -v ns="$namespaces" '
        BEGIN { n = split(ns, list, "\n"); for (i = 1; i <= n; i++) isNamespace[list[i]] = 1 }
        FNR == 1 { depth = 0 }
        /^namespace *\{/ { opened[++depth] = ""; next }
        /^namespace [A-Za-z_][A-Za-z0-9_:]* *\{/ { opened[++depth] = $2; next }
        /^} *\/\/ *namespace/ { if (depth > 0) depth--; next }
        /^[ \t#\/{}]/ || /^(namespace|using|return)\b/ { next }
        {
            line = $0
            sub(/[=;(].*$/, "", line)     # what stands before the parameters
            if (!match($0, /([A-Za-z_][A-Za-z0-9_]*::)+(~?[A-Za-z_][A-Za-z0-9_]*|operator *[^ (]+) *\(/)) next
            if (RSTART > length(line) + 1) next
            name = substr($0, RSTART, RLENGTH)
            sub(/ *\($/, "", name)
            full = name
            for (i = depth; i >= 1; i--) if (opened[i] != "") full = opened[i] "::" full
            k = split(full, parts, "::")
            owner = ""; classes = 0
            for (i = 1; i < k; i++) {
                if (owner == "" && parts[i] == "rc") continue
                owner = owner == "" ? parts[i] : owner "::" parts[i]
                if (!(parts[i] in isNamespace)) classes++
            }
            if (classes > 0) print owner "\t" FILENAME
        }' | sort -u
)

while IFS=$'\t' read -r owner count files; do
    echo "class defined in $count .cpp files: $owner ($files)"
    status=1
done < <(printf '%s\n' "$definitions" | awk -F'\t' 'NF == 2 {
        n[$1]++; f[$1] = f[$1] == "" ? $2 : f[$1] " " $2 }
    END { for (o in n) if (n[o] > 1) print o "\t" n[o] "\t" f[o] }' | sort)

exit $status
