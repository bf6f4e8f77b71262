#include "pkg/cli/scripts.h"

#include <ostream>
#include <string>
#include <string_view>

#include "pkg/cli/command.h"

namespace qelvo::cli {
namespace {

// The program's name as a shell identifier: "my-tool" becomes "my_tool".
std::string Identifier(std::string_view name) {
  std::string id(name);
  for (char& c : id) {
    bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!word) c = '_';
  }
  return id;
}

std::string SingleQuoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// Fills the markers %PROG% (name), %QPROG% (name quoted) and %ID%.
void WriteTemplate(std::string_view text, Command& root, std::ostream& out) {
  std::string prog(root.Name());
  std::string quoted = SingleQuoted(prog);
  std::string id = Identifier(prog);
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, 6, "%PROG%") == 0) {
      out << prog;
      i += 6;
    } else if (text.compare(i, 7, "%QPROG%") == 0) {
      out << quoted;
      i += 7;
    } else if (text.compare(i, 4, "%ID%") == 0) {
      out << id;
      i += 4;
    } else {
      out << text[i++];
    }
  }
}

// --- bash ---

constexpr std::string_view kBash = R"SH(# bash completion for %PROG%                               -*- shell-script -*-
#
# Asks %PROG% itself for the candidates ("%PROG% __complete <words>"), so the
# script stays small and does not go stale when commands change.

# Joins the pieces bash splits at "=" and ":" back into whole words.
__%ID%_words() {
    local i w glue=0
    words=() cword=0
    for ((i = 0; i < ${#COMP_WORDS[@]} && i <= COMP_CWORD; i++)); do
        w=${COMP_WORDS[i]}
        if ((i > 0)) && [[ $w == [=:] ]]; then
            words[${#words[@]}-1]+=$w
            glue=1
        elif ((glue)); then
            words[${#words[@]}-1]+=$w
            glue=0
        else
            words+=("$w")
        fi
    done
    cword=$((${#words[@]} - 1))
}

# File names for the partial path $1.
__%ID%_files() {
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$1")
}

# Bash replaces only the part of "--flag=value" after a break character.
__%ID%_unprefix() {
    local prefix=$1 i
    [[ $COMP_WORDBREAKS == *=* ]] || return
    for i in "${!COMPREPLY[@]}"; do
        COMPREPLY[i]=${COMPREPLY[i]#"$prefix"}
    done
}

__%ID%_complete() {
    local cur words cword out line directive
    local -a lines
    COMPREPLY=()
    __%ID%_words
    cur=${words[cword]}
    out=$("${words[0]}" __complete "${words[@]:1:cword-1}" "$cur" 2>/dev/null) || return
    mapfile -t lines <<<"$out"
    directive=${lines[${#lines[@]}-1]#:}
    [[ $directive =~ ^[0-9]+$ ]] || return
    ((directive & 1)) && return
    for line in "${lines[@]:0:${#lines[@]}-1}"; do
        COMPREPLY+=("${line%%$'\t'*}")
    done
    if ((directive & 2)); then
        compopt -o nospace 2>/dev/null
    fi
    if ((${#COMPREPLY[@]} == 0 && !(directive & 4))); then
        if [[ $cur == -*=* ]]; then
            __%ID%_files "${cur#*=}"
            [[ $COMP_WORDBREAKS == *=* ]] || COMPREPLY=("${COMPREPLY[@]/#/${cur%%=*}=}")
        else
            __%ID%_files "$cur"
        fi
    elif [[ $cur == -*=* ]]; then
        __%ID%_unprefix "${cur%%=*}="
    fi
}

complete -F __%ID%_complete %QPROG%
)SH";

// --- zsh ---

constexpr std::string_view kZsh = R"SH(#compdef %PROG%
# zsh completion for %PROG%
#
# Asks %PROG% itself for the candidates ("%PROG% __complete <words>"), so the
# script does not go stale when commands change.

_%ID%() {
    local -a args lines candidates
    local out directive line value
    args=("${(@Q)words[2,CURRENT-1]}")
    out=$("${(Q)words[1]}" __complete "${args[@]}" "${(Q)words[CURRENT]}" 2>/dev/null) || return 1
    lines=("${(@f)out}")
    directive=${lines[-1]#:}
    [[ $directive == <-> ]] || return 1
    lines=("${(@)lines[1,-2]}")
    (( directive & 1 )) && return 1
    for line in "${lines[@]}"; do
        value=${line%%$'\t'*}
        value=${value//:/\\:}
        if [[ $line == *$'\t'* ]]; then
            candidates+=("${value}:${line#*$'\t'}")
        else
            candidates+=("$value")
        fi
    done
    if (( ${#candidates} )); then
        if (( directive & 2 )); then
            _describe -t values 'completions' candidates -S ''
        else
            _describe -t values 'completions' candidates
        fi
        return
    fi
    (( directive & 4 )) && return 1
    _files
}

if [[ $funcstack[1] == _%ID% ]]; then
    _%ID% "$@"
else
    compdef _%ID% %QPROG%
fi
)SH";

// --- fish ---

constexpr std::string_view kFish = R"SH(# fish completion for %PROG%
#
# Asks %PROG% itself for the candidates ("%PROG% __complete <words>"), so the
# script does not go stale when commands change.

function __%ID%_complete
    set -l words (commandline -opc)
    set -l partial (commandline -ct)
    set -l program $words[1]
    set -e words[1]
    set -l out (command $program __complete $words $partial 2>/dev/null)
    or return
    set -l directive (string replace -r '^:' '' -- $out[-1])
    string match -qr '^[0-9]+$' -- $directive
    or return
    set -e out[-1]
    if test (math "bitand($directive, 1)") -ne 0
        return
    end
    if test (count $out) -gt 0
        printf '%s\n' $out
        # Two candidates sharing the word keep fish from adding a blank.
        if test (math "bitand($directive, 2)") -ne 0; and test (count $out) -eq 1
            printf '%s.\n' (string split -m 1 \t -- $out[1])[1]
        end
        return
    end
    if test (math "bitand($directive, 4)") -eq 0
        __fish_complete_path $partial
    end
end

complete -c %QPROG% -e
complete -c %QPROG% -f -a '(__%ID%_complete)'
)SH";

// --- PowerShell ---

constexpr std::string_view kPowerShell = R"SH(# powershell completion for %PROG%
#
# Asks %PROG% itself for the candidates ("%PROG% __complete <words>"), so the
# script does not go stale when commands change.

Register-ArgumentCompleter -Native -CommandName %QPROG% -ScriptBlock {
    param($WordToComplete, $CommandAst, $CursorPosition)

    $Elements = @($CommandAst.CommandElements |
        Where-Object { $_.Extent.EndOffset -le $CursorPosition })
    $Program = $Elements[0].Extent.Text
    $Words = @($Elements | Select-Object -Skip 1 | ForEach-Object { $_.Extent.Text })
    if ($WordToComplete -ne '' -and $Words.Count -gt 0) {
        $Words = @($Words | Select-Object -SkipLast 1)
    }
    $Partial = $WordToComplete
    if ($Partial -eq '' -and ($PSVersionTable.PSVersion -lt [version]'7.3.0' -or
            $PSNativeCommandArgumentPassing -eq 'Legacy')) {
        # Older PowerShell drops empty arguments of native commands.
        $Partial = '""'
    }

    $Out = @(& $Program __complete @Words $Partial 2>$null)
    if ($Out.Count -eq 0) { return }
    $Directive = 0
    if (-not [int]::TryParse($Out[-1].TrimStart(':'), [ref]$Directive)) { return }
    if ($Directive -band 1) { return }
    $Lines = @()
    if ($Out.Count -gt 1) { $Lines = $Out[0..($Out.Count - 2)] }

    if ($Lines.Count -eq 0) {
        # An empty answer keeps PowerShell from offering file names.
        if ($Directive -band 4) { '' }
        return
    }
    foreach ($Line in $Lines) {
        $Parts = $Line -split "`t", 2
        $Value = $Parts[0]
        $Description = if ($Parts.Count -gt 1 -and $Parts[1] -ne '') { $Parts[1] } else { $Value }
        [System.Management.Automation.CompletionResult]::new(
            $Value, $Value, 'ParameterValue', $Description)
    }
}
)SH";

}  // namespace

void GenBashCompletion(Command& root, std::ostream& out) { WriteTemplate(kBash, root, out); }

void GenZshCompletion(Command& root, std::ostream& out) { WriteTemplate(kZsh, root, out); }

void GenFishCompletion(Command& root, std::ostream& out) { WriteTemplate(kFish, root, out); }

void GenPowerShellCompletion(Command& root, std::ostream& out) {
  WriteTemplate(kPowerShell, root, out);
}

}  // namespace qelvo::cli
