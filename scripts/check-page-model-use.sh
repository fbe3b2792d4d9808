#!/usr/bin/env bash
# Lists the page models' functions that nothing in the application refers
# to: a function only a test calls is a flow the window does not run. Reads
# the relocations of the application's own libraries and executable (never a
# test's) and the functions the page model libraries define.
#
#   scripts/check-page-model-use.sh [build folder]   (default build/default)
#
# Exits 1, listing them, when there is any; 0 when every one is referenced.
set -euo pipefail

build=${1:-build/default}
source=$(dirname "$0")/..
if [[ ! -x "$build/src/reelcask" ]]; then
    echo "no application in $build/src: build it first" >&2
    exit 2
fi

mapfile -t binaries < <(find "$build/src" -name 'librc_*.so' | sort)
binaries+=("$build/src/reelcask")
mapfile -t models < <(find "$build/src/pages" -name 'librc_page*model.so' | sort)

referenced=$(mktemp)
defined=$(mktemp)
trap 'rm -f "$referenced" "$defined"' EXIT

# The executable is linked from the libraries' objects, so its calls into
# them leave no relocation: its own objects' undefined symbols stand for them.
mapfile -t own_objects < <(find "$build/src/CMakeFiles/reelcask.dir" -name '*.o' 2>/dev/null | sort)
{
    for binary in "${binaries[@]}"; do
        readelf -rW "$binary"
    done | awk 'NF >= 5 { sub(/@.*/, "", $5); print $5 }'
    for object in "${own_objects[@]}"; do
        nm -u "$object" | awk '{ print $2 }'
    done
} | sort -u >"$referenced"

# The page models' own functions, of the page model and of each of its parts
# (a class "PageN<What>" of the model's library): constructors, destructors
# and what moc writes (the meta-object, the signals' bodies) are not flows.
for model in "${models[@]}"; do
    nm -D --defined-only "$model"
done | awk '$2 == "T" || $2 == "W" { print $3 }' | grep -E '^_ZNK?2rc[0-9]+Page[123][A-Z]' | sort -u >"$defined"

# Test seams: functions only a test calls, on purpose, each with its reason.
# Anything else a test alone calls is a flow the window lacks.
seams=(
    # Set the prewarming state the add operation keeps, so a row's and the
    # busy flag's looks are tested without a running analysis.
    'rc::Page1FolderStates::setPrewarmingFolderIds'
    'rc::Page1FolderStates::setPrewarmingProgressByLibrary'
    # Set whole tables of the monitored folders' libraries, as the sections'
    # reports leave them (which the window makes one folder at a time), so a
    # screen is tested over restored states without running the sections.
    'rc::Page1FolderStates::setFolderFileLists'
    'rc::Page1FolderStates::setFolderAnalysisStates'
    'rc::Page1FolderStates::setFolderStorageData'
    # Null (the window's choice) asks the process's duplicate tracker and
    # readiness; a test puts its own in.
    'rc::Page3EmbedQueue::setDuplicateLocationsLookup'
    'rc::Page3RelinkFollowUp::setLibraryFollowUpReadiness'
    # Waits for the destinations file's writer, so a test reads what it wrote.
    'rc::Page3DestinationFolders::waitForDestinationWrites'
)

# A page model's accessors of its parts hand a part out and do nothing
# else: they are defined in the model's source (the header only declares the
# parts), so a test's use of one would otherwise read as a flow.
mapfile -t accessors < <(sed -nE 's/^    (const )?Page[123][A-Za-z0-9]* &([a-zA-Z0-9]+)\(\)( const)?;$/\2/p' \
    "$source"/src/pages/libraries/Page1ViewModel.h "$source"/src/pages/mediafolders/Page2ViewModel.h \
    "$source"/src/pages/management/Page3ViewModel.h |
    sort -u)
accessor_pattern="^rc::Page[123]ViewModel::($(IFS='|'; echo "${accessors[*]}"))\$"

unreferenced=$(comm -23 "$defined" "$referenced" | c++filt |
    grep -vE '::(qt_[a-z_]+|metaObject|~?Page[123][A-Za-z0-9]*)\(|::[A-Z][A-Za-z]*::' |
    sed 's/(.*//' | sort -u | grep -vxF -f <(printf '%s\n' "${seams[@]}") | grep -vE "$accessor_pattern" || true)

if [[ -n "$unreferenced" ]]; then
    echo "page-model functions nothing in the application refers to:"
    echo "$unreferenced" | sed 's/^/  /'
    exit 1
fi
echo "every page-model function is referenced by the application"
