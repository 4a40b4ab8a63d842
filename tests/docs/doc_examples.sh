#!/usr/bin/env bash
# Runs the terminal sessions shown in the project's documents and compares what each command
# prints with what the document shows, so that a document whose examples have gone stale fails.
#
# A session is a fenced code block (``` or ~~~) whose first line begins with "$ ". Each line
# that begins with "$ " is a command, run by bash; the lines after it, up to the next command or
# the end of the block, are what it prints, standard output and standard error together, exactly
# (blanks included). A command shown with no lines after it must print nothing. Exit statuses
# are checked where a session shows them, with "$ echo $?". Blocks that do not begin with "$ "
# (commands without their output, file contents, sketches) are not run.
#
# The sessions of one document run in order, in one bash each, in a scratch folder of their own
# that looks like the top of the source tree: every entry of the source tree is linked there,
# and build/ is the build folder under test, so that build/quillo and build/tools/... are the
# programs built. Files that a session writes in the folder stay there for the document's later
# sessions. The build folder and its tools/ folder are also on PATH; standard input is
# /dev/null, and there is no display (DISPLAY and WAYLAND_DISPLAY are unset). Output that
# depends on timing or on the machine has no place in a session.
#
# Usage: doc_examples.sh SOURCE_DIR BUILD_DIR [DOCUMENT...]
#   Without DOCUMENTs: README.md and every .md file under docs/, at any depth.
set -uo pipefail

source_dir=$(cd "${1:?usage: $0 SOURCE_DIR BUILD_DIR [DOCUMENT...]}" && pwd) || exit 2
build_dir=$(cd "${2:?usage: $0 SOURCE_DIR BUILD_DIR [DOCUMENT...]}" && pwd) || exit 2
shift 2
documents=("$@")
if [[ ${#documents[@]} -eq 0 ]]; then
  documents=("$source_dir/README.md")
  if [[ -d "$source_dir/docs" ]]; then
    while IFS= read -r -d '' document; do
      documents+=("$document")
    done < <(find "$source_dir/docs" -name '*.md' -type f -print0 | LC_ALL=C sort -z)
  fi
fi
# How long one session may take.
session_timeout=${DOC_EXAMPLES_TIMEOUT:-120}

scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT
failures=0
sessions=0

# The document's name as the report gives it: relative to the source tree where it is in it.
shown_name() {
  local path=$1
  [[ "$path" == "$source_dir"/* ]] && path=${path#"$source_dir"/}
  printf '%s' "$path"
}

# A scratch folder that looks like the top of the source tree, with build/ the build under test.
make_workspace() {
  local workspace=$1 entry name
  mkdir -p -- "$workspace"
  for entry in "$source_dir"/* "$source_dir"/.[!.]* "$source_dir"/..?*; do
    [[ -e "$entry" || -L "$entry" ]] || continue
    name=${entry##*/}
    [[ "$name" == build || "$name" == .git ]] && continue
    ln -s -- "$entry" "$workspace/$name"
  done
  ln -s -- "$build_dir" "$workspace/build"
}

# run_session DOCUMENT LINE WORKSPACE LINES...: runs the session that begins on LINE of
# DOCUMENT, given as its lines, in WORKSPACE, and reports each command whose output differs.
run_session() {
  local document=$1 first_line=$2 workspace=$3
  shift 3
  local lines=("$@") folder="$scratch/session$sessions"
  local -a commands=() command_lines=() expected=()
  local i=-1 line number=$first_line
  for line in "${lines[@]}"; do
    if [[ "$line" == '$ '* ]]; then
      i=$((i + 1))
      commands[i]=${line#'$ '}
      command_lines[i]=$number
      expected[i]=""
    else
      expected[i]+="$line"$'\n'
    fi
    number=$((number + 1))
  done
  mkdir -p -- "$folder"
  {
    printf 'cd %q || exit 97\n' "$workspace"
    for i in "${!commands[@]}"; do
      # The braces keep the command's own redirections and its status for the next command.
      printf '{ %s\n} >%q 2>&1\n' "${commands[i]}" "$folder/out$i"
    done
  } >"$folder/session.sh"
  local status=0
  env -u DISPLAY -u WAYLAND_DISPLAY LANG=C.UTF-8 \
    PATH="$build_dir:$build_dir/tools:$PATH" \
    timeout "$session_timeout" bash "$folder/session.sh" </dev/null >"$folder/bash.out" 2>&1 ||
    status=$?
  local failed=0
  for i in "${!commands[@]}"; do
    local got="" want="${expected[i]}"
    if [[ -f "$folder/out$i" ]]; then
      got=$(cat -- "$folder/out$i" && echo .) && got=${got%.}
      # A last line without its line end is shown as a line all the same.
      [[ -n "$got" && "$got" != *$'\n' ]] && got+=$'\n'
    else
      got="(not run: the session ended before this command, status $status)"$'\n'
    fi
    if [[ "$got" != "$want" ]]; then
      echo "FAIL $(shown_name "$document"):${command_lines[i]}: \$ ${commands[i]}"
      diff -u --label "shown in the document" --label "printed by the command" \
        <(printf '%s' "$want") <(printf '%s' "$got") | sed 's/^/  /'
      failed=1
    fi
  done
  if ((status == 124)); then
    echo "FAIL $(shown_name "$document"):$first_line: the session took more than ${session_timeout} s"
    failed=1
  elif [[ -s "$folder/bash.out" ]]; then
    echo "FAIL $(shown_name "$document"):$first_line: bash said:"
    sed 's/^/  /' "$folder/bash.out"
    failed=1
  fi
  if ((failed)); then
    failures=$((failures + 1))
  else
    echo "ok   $(shown_name "$document"):$first_line: ${#commands[@]} command(s)"
  fi
}

# Finds the sessions of one document and runs them in order.
check_document() {
  local document=$1 workspace="$scratch/workspace$2"
  if [[ ! -f "$document" ]]; then
    echo "FAIL $(shown_name "$document"): no such file"
    failures=$((failures + 1))
    return
  fi
  make_workspace "$workspace"
  local number=0 line fence="" indent=0 start=0
  local -a block=()
  # An opening fence: up to three blanks, then three or more backticks or tildes; a closing
  # one: the same character, at least as many, and nothing else.
  local opening='^( {0,3})(`{3,}|~{3,})' closing='^ {0,3}(`{3,}|~{3,}) *$'
  while IFS= read -r line || [[ -n "$line" ]]; do
    number=$((number + 1))
    if [[ -z "$fence" ]]; then
      if [[ "$line" =~ $opening ]]; then
        indent=${#BASH_REMATCH[1]}
        fence=${BASH_REMATCH[2]}
        start=$((number + 1))
        block=()
      fi
      continue
    fi
    if [[ "$line" =~ $closing && "${BASH_REMATCH[1]:0:1}" == "${fence:0:1}" &&
      ${#BASH_REMATCH[1]} -ge ${#fence} ]]; then
      if [[ ${#block[@]} -gt 0 && "${block[0]}" == '$ '* ]]; then
        sessions=$((sessions + 1))
        run_session "$document" "$start" "$workspace" "${block[@]}"
      fi
      fence=""
      continue
    fi
    # The block's lines lose as many leading blanks as its fence had, as far as they have them.
    local i=0
    while ((i < indent)) && [[ "${line:0:1}" == " " ]]; do
      line=${line:1}
      i=$((i + 1))
    done
    block+=("$line")
  done <"$document"
  if [[ -n "$fence" ]]; then
    echo "FAIL $(shown_name "$document"):$((start - 1)): a code block that is never closed"
    failures=$((failures + 1))
  fi
}

index=0
for document in "${documents[@]}"; do
  check_document "$document" "$index"
  index=$((index + 1))
done
if ((sessions == 0)); then
  echo "FAIL no session found in: ${documents[*]}"
  failures=$((failures + 1))
fi
if ((failures > 0)); then
  echo "$failures failure(s), $sessions session(s) run"
  exit 1
fi
echo "all $sessions session(s) as shown"
