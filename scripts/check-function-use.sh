#!/usr/bin/env bash
# Lists the functions of the project's libraries that the application never
# calls: a function nothing calls is dead code (its reader cannot tell it
# from a flow that runs), and one that only a test calls is a flow the
# window does not run, unless it is a test seam named in
# scripts/function-use-seams.txt with its reason. Reads the relocations of
# the libraries and the executable, the undefined symbols of the test and
# benchmark programs, and the functions each library exports.
#
#   scripts/check-function-use.sh [build folder]   (default build/default)
#
# Exits 1, listing them, when there is any; 0 when every one is called.
# Built with the whole tree (every test and benchmark program), or the
# functions of a program not built look unused.
set -euo pipefail
export LC_ALL=C

build=${1:-build/default}
seams_file="$(dirname "$0")/function-use-seams.txt"
if [[ ! -x "$build/src/reelcask" ]]; then
    echo "no application in $build/src: build it first" >&2
    exit 2
fi

mapfile -t libraries < <(find "$build/src" -name 'librc_*.so' | sort)
mapfile -t own_objects < <(find "$build/src/CMakeFiles/reelcask.dir" -name '*.o' 2>/dev/null | sort)
mapfile -t programs < <(find "$build/tests" "$build/bench" -type f -executable -not -name '*.so' \
    -not -name '*.sh' 2>/dev/null | sort)
mapfile -t test_libraries < <(find "$build/tests" -name '*.so' 2>/dev/null | sort)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

relocated() { readelf -rW "$@" | awk 'NF >= 5 { sub(/@.*/, "", $5); print $5 }'; }

# The executable is linked from the libraries' objects, so its calls into
# them leave no relocation: its own objects' undefined symbols stand for them.
{
    for binary in "${libraries[@]}" "$build/src/reelcask"; do
        relocated "$binary"
    done
    for object in "${own_objects[@]}"; do
        nm -u "$object" | awk '{ print $2 }'
    done
} | sort -u >"$work/application"

{
    for program in "${programs[@]}"; do
        nm -uD "$program" 2>/dev/null | awk '{ print $2 }' | sed 's/@.*//'
    done
    for library in "${test_libraries[@]}"; do
        relocated "$library"
    done
} | sort -u >"$work/tests"

# The project's own functions. Constructors, destructors, operators,
# template instances, lambdas and what moc writes (the meta-object, the
# signals' bodies) are not flows of their own; an inline function is
# emitted only where a caller did not inline it, so its absence says nothing.
for library in "${libraries[@]}"; do
    nm -D --defined-only "$library" | awk '$2 == "T" { print $3 }'
done | grep -E '^_ZNK?2rc' | sort -u >"$work/defined"

# Mangled symbol, tab, its name without the parameters.
named() {
    c++filt <"$1" | paste "$1" - | awk -F'\t' '
        {
            name = $2
            sub(/\(.*/, "", name)
            if (name ~ /[<{]/ || name ~ /::operator/ || name ~ /::~/ || name ~ /::qt_[a-z_]+$/ ||
                name ~ /::(metaObject|staticMetaObject)$/ || $2 ~ /\[clone/)
                next
            n = split(name, piece, "::")
            if (n >= 2 && piece[n] == piece[n - 1])
                next
            print $2 "\t" name
        }' | sort -u
}

comm -23 "$work/defined" "$work/application" >"$work/unused"
comm -23 "$work/unused" "$work/tests" >"$work/uncalled"
comm -12 "$work/unused" "$work/tests" >"$work/testonly"

{ grep -vE '^[[:space:]]*(#|$)' "$seams_file" || true; } | sed 's/[[:space:]]*$//' | sort -u >"$work/seams"

# A page model's accessors of its parts hand a part out and run nothing:
# they are defined in the model's source (its header only declares the
# parts), so one that only a test asks for is no flow.
source_dir="$(dirname "$0")/.."
mapfile -t accessors < <(sed -nE 's/^    (const )?Page[123][A-Za-z0-9]* &([a-zA-Z0-9]+)\(\)( const)?;$/\2/p' \
    "$source_dir"/src/pages/libraries/Page1ViewModel.h "$source_dir"/src/pages/mediafolders/Page2ViewModel.h \
    "$source_dir"/src/pages/management/Page3ViewModel.h | sort -u)
accessor_pattern=$'\t'"rc::Page[123]ViewModel::($(IFS='|'; echo "${accessors[*]}"))\$"
not_accessors() { grep -vE "$accessor_pattern" || true; }

failed=0
uncalled=$(named "$work/uncalled" | not_accessors | cut -f1)
if [[ -n "$uncalled" ]]; then
    echo "functions declared and defined that nothing calls:"
    echo "$uncalled" | sed 's/^/  /'
    failed=1
fi
testonly=$(named "$work/testonly" | not_accessors | awk -F'\t' '{ print $2 "\t" $1 }' | sort -t$'\t' -k1,1 |
    join -t$'\t' -v1 - "$work/seams" | cut -f2 || true)
if [[ -n "$testonly" ]]; then
    echo "functions only tests call, and no seam in $(basename "$seams_file"):"
    echo "$testonly" | sed 's/^/  /'
    failed=1
fi
stale=$(comm -23 "$work/seams" <(named "$work/testonly" | cut -f2 | sort -u) || true)
if [[ -n "$stale" ]]; then
    echo "seams the application calls after all, or that no longer exist:"
    echo "$stale" | sed 's/^/  /'
    failed=1
fi
if ((failed)); then
    exit 1
fi
echo "every function of the libraries is called by the application or is a listed test seam"
