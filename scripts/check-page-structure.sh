#!/usr/bin/env bash
# Measures how findable the tree is: headers in src over 300 lines, and
# classes whose members are defined in more than one .cpp file (a class whose
# methods need several files is several classes). Also keeps the coroutine
# rules of the README in all of src and tests, the ones that GCC 12 and QCoro
# compile without a word.
#
#   scripts/check-page-structure.sh [folder ...]   (default src)
#
# Prints what it finds; exits 1 when there is anything, 0 when there is not.
set -euo pipefail
cd "$(dirname "$0")/.."

folders=("$@")
[[ ${#folders[@]} -gt 0 ]] || folders=(src)
max_header_lines=300
status=0

# Not cut yet: named on every run without failing it. Nothing joins these
# lists; an entry leaves with its cut, and one that no longer needs its place
# fails the check, so the lists only shrink.
pending_headers=()
pending_classes=()
declare -A pending_seen=()
is_pending() {
    local name=$1; shift
    local entry
    for entry in "$@"; do
        if [[ "$entry" == "$name" ]]; then
            pending_seen[$name]=1
            return 0
        fi
    done
    return 1
}

while read -r lines file; do
    [[ "$file" == total ]] && continue
    if (( lines > max_header_lines )); then
        if is_pending "$file" "${pending_headers[@]}"; then
            echo "not cut yet, header over $max_header_lines lines: $file ($lines)"
        else
            echo "header over $max_header_lines lines: $file ($lines)"
            status=1
        fi
    fi
done < <(find "${folders[@]}" -name '*.h' -print0 | xargs -0 wc -l)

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
    if is_pending "$owner" "${pending_classes[@]}"; then
        echo "not cut yet, class defined in $count .cpp files: $owner ($files)"
    else
        echo "class defined in $count .cpp files: $owner ($files)"
        status=1
    fi
done < <(printf '%s\n' "$definitions" | awk -F'\t' 'NF == 2 {
        n[$1]++; f[$1] = f[$1] == "" ? $2 : f[$1] " " $2 }
    END { for (o in n) if (n[o] > 1) print o "\t" n[o] "\t" f[o] }' | sort)

# Only when the whole tree was read can an entry be known to be stale.
if [[ $# -eq 0 ]]; then
    for entry in "${pending_headers[@]}" "${pending_classes[@]}"; do
        if [[ -z "${pending_seen[$entry]:-}" ]]; then
            echo "cut already, so no longer to be listed as pending: $entry"
            status=1
        fi
    done
fi

# Coroutine traps. Comments and string literals are blanked first, so that
# neither a comment nor a log text can hide or fake a finding.
perl - $(find src tests -name '*.cpp' -o -name '*.h') <<'PERL' || status=1
use strict; use warnings;
my $status = 0;
sub report {
    my ($file, $text, $pos, $why) = @_;
    my $line = 1 + (substr($text, 0, $pos) =~ tr/\n//);
    print "coroutine trap, $why: $file:$line\n";
    $status = 1;
}
# The index after the bracket that closes the one at $pos.
sub closing {
    my ($text, $pos) = @_;
    my $open = substr($text, $pos, 1);
    my $close = $open eq '(' ? ')' : '}';
    my $depth = 0;
    for (my $i = $pos; $i < length $text; $i++) {
        my $c = substr($text, $i, 1);
        $depth++ if $c eq $open;
        return $i + 1 if $c eq $close && --$depth == 0;
    }
    return length $text;
}
for my $file (@ARGV) {
    open my $in, '<', $file or die "$file: $!";
    my $text = do { local $/; <$in> };
    close $in;
    next unless $text =~ /\bco_(?:await|return)\b/;
    $text =~ s{//[^\n]*|/\*.*?\*/|R"(\w*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|'(?:\\.|[^'\\\n])*'}
              { (my $blank = $&) =~ s/[^\n]/ /g; $blank }gse;

    # `if (co_await task())` miscompiles: the result is bound first.
    while ($text =~ /\b(if|while|for|switch)\s*(?:constexpr\s*)?\(/g) {
        my ($keyword, $open) = ($1, $+[0] - 1);
        my $end = closing($text, $open);
        report($file, $text, $open, "co_await in the condition of $keyword")
            if substr($text, $open, $end - $open) =~ /\bco_await\b/;
        pos($text) = $open + 1;
    }
    # The same with the operand evaluated on a condition.
    while ($text =~ /(\?|&&|\|\|)\s*[(!]*\s*co_await\b|\?[^;{}]*:\s*[(!]*\s*co_await\b/g) {
        report($file, $text, $-[0], "co_await as an operand of " . ($1 // "?:"));
    }
    # `co_return member;` moves out of the member: std::as_const or a copy.
    while ($text =~ /\bco_return\s+\*?\s*(?:this\s*->\s*)?m_\w+(?:\s*(?:\.|->)\s*\w+)*\s*;/g) {
        report($file, $text, $-[0], "co_return of a member");
    }
    # A temporary of a co_await expression can be destroyed twice: a future
    # is named before it is awaited ...
    while ($text =~ /\bco_await\s+(?:QtConcurrent|QtFuture)::/g) {
        report($file, $text, $-[0], "co_await of an unnamed future");
    }
    # ... and a lambda inside co_await suspendUntilResumed(...) captures by
    # reference only.
    while ($text =~ /\bco_await\s+(?:[\w:]*::)?suspendUntilResumed\s*\(\s*\[([^\]]*)\]/g) {
        my ($captures, $pos) = ($1, $-[0]);
        for my $capture (split /,/, $captures) {
            $capture =~ s/^\s+|\s+$//g;
            next if $capture eq '' || $capture =~ /^&/ || $capture eq 'this';
            report($file, $text, $pos, "a copy ($capture) captured inside co_await suspendUntilResumed");
        }
    }
    # A coroutine lambda keeps only a pointer to its closure: one that
    # captures is never called where it is written (its closure would die
    # before its task); a function taking its arguments by value does that.
    while ($text =~ /\[([^\[\]]*)\]\s*\([^()]*(?:\([^()]*\)[^()]*)*\)\s*(?:mutable\s*)?->\s*QCoro::Task\b[^{;]*\{/g) {
        my ($captures, $start) = ($1, $-[0]);
        my $end = closing($text, $+[0] - 1);
        pos($text) = $start + 1;
        next if $captures =~ /^\s*$/;
        report($file, $text, $start, "a capturing coroutine lambda called where it is written")
            if substr($text, $end) =~ /^\s*\(/;
    }
}
exit $status;
PERL

exit $status
