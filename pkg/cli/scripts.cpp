#include "pkg/cli/scripts.h"

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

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

constexpr std::string_view kBashHead = R"SH(# bash completion for %PROG%                               -*- shell-script -*-
#
# Lists the commands and flags of %PROG% as they stood when this script was
# generated: regenerate it when the program changes.
#
# Each __%ID%_cN function describes one command. Called with "enter" it sets
# what the command offers (sub-commands, valid arguments, flags, flags taking
# a value; whether the program must be asked); its persistent flags add to
# those of the commands above. Called with "next WORD" it names the function
# of the sub-command WORD, if any.
)SH";

constexpr std::string_view kBashBody = R"SH(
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

# Makes the command of function $1 the current one.
__%ID%_enter() {
    __%ID%_cmds=() __%ID%_nouns=() __%ID%_lflags=() __%ID%_lvals=() __%ID%_dyn=0
    $1 enter
}

# Whether the flag word $1 takes the next word as its value.
__%ID%_takes_value() {
    local f
    for f in "${__%ID%_lvals[@]}" "${__%ID%_pvals[@]}"; do
        [[ $1 == "$f" ]] && return 0
    done
    return 1
}

# Walks the words before the cursor down the tree: the command reached, its
# positional words, and whether the cursor stands on a flag's value.
__%ID%_walk() {
    local i w fn=__%ID%_c0
    __%ID%_pflags=() __%ID%_pvals=()
    __%ID%_npos=0 __%ID%_value=0 __%ID%_dashes=0
    __%ID%_enter $fn
    for ((i = 1; i < cword; i++)); do
        w=${words[i]}
        if ((__%ID%_value)); then
            __%ID%_value=0
        elif ((__%ID%_dashes)); then
            __%ID%_npos=$((__%ID%_npos + 1))
        elif [[ $w == -- ]]; then
            __%ID%_dashes=1
        elif [[ $w == -?* ]]; then
            if [[ $w != *=* ]] && __%ID%_takes_value "$w"; then
                __%ID%_value=1
            fi
        else
            __%ID%_next=
            if ((__%ID%_npos == 0)); then
                $fn next "$w"
            fi
            if [[ -n $__%ID%_next ]]; then
                fn=$__%ID%_next
                __%ID%_enter $fn
            else
                __%ID%_npos=$((__%ID%_npos + 1))
            fi
        fi
    done
}

# Adds the candidates (after $1) that start with the partial word $1.
__%ID%_offer() {
    local partial=$1 c
    shift
    for c; do
        if [[ $c == "$partial"* ]]; then
            COMPREPLY+=("$c")
        fi
    done
}

# File names for the partial path $1.
__%ID%_files() {
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$1")
}

# Asks the program itself, for commands that compute their candidates.
__%ID%_ask() {
    local out line directive
    local -a lines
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
        __%ID%_files "$cur"
    fi
}

__%ID%_complete() {
    local cur words cword
    COMPREPLY=()
    __%ID%_words
    cur=${words[cword]}
    __%ID%_walk
    if ((__%ID%_value)); then
        __%ID%_files "$cur"
    elif ((!__%ID%_dashes)) && [[ $cur == -* ]]; then
        if [[ $cur == *=* ]]; then
            __%ID%_files "${cur#*=}"
            if [[ $COMP_WORDBREAKS != *=* ]]; then
                COMPREPLY=("${COMPREPLY[@]/#/${cur%%=*}=}")
            fi
        else
            __%ID%_offer "$cur" "${__%ID%_lflags[@]}" "${__%ID%_pflags[@]}"
        fi
    elif ((__%ID%_dyn)); then
        __%ID%_ask
    elif ((${#__%ID%_cmds[@]} + ${#__%ID%_nouns[@]})); then
        if ((__%ID%_npos == 0)); then
            __%ID%_offer "$cur" "${__%ID%_cmds[@]}" "${__%ID%_nouns[@]}"
        fi
    else
        __%ID%_files "$cur"
    fi
}

complete -F __%ID%_complete %QPROG%
)SH";

class BashWriter {
 public:
  explicit BashWriter(Command& root) : id_(Identifier(root.Name())) {}

  // Describes cmd and everything below it; returns cmd's function number.
  size_t Describe(Command& cmd) {
    size_t index = functions_.size();
    functions_.emplace_back();
    cmd.EnsureInitialized();
    cmd.InitDefaultHelpFlag();
    std::string cases;
    for (const auto& child : cmd.Commands()) {
      std::string pattern = SingleQuoted(child->Name());
      for (const auto& alias : child->Aliases()) {
        pattern += '|';
        pattern += SingleQuoted(alias);
      }
      size_t child_index = Describe(*child);
      cases += "        " + pattern + ") __" + id_ + "_next=" + Function(child_index) + " ;;\n";
    }
    functions_[index] = Text(cmd, index, cases);
    return index;
  }

  void Write(std::ostream& out) const {
    for (const auto& text : functions_) out << '\n' << text;
  }

 private:
  std::string Function(size_t index) const { return "__" + id_ + "_c" + std::to_string(index); }

  // One assignment of the enter branch; nothing for an empty list.
  std::string Array(std::string_view name, std::string_view op,
                    const std::vector<std::string>& words) const {
    if (words.empty()) return "";
    std::string line = "        __" + id_ + "_" + std::string(name) + std::string(op) + "(";
    for (size_t i = 0; i < words.size(); ++i) {
      if (i > 0) line += ' ';
      line += SingleQuoted(words[i]);
    }
    return line + ")\n";
  }

  // Names of the flags of set: visible ones to offer, value-taking ones
  // (hidden included) to step over their values.
  static void FlagWords(FlagSet& set, std::vector<std::string>* offered,
                        std::vector<std::string>* valued) {
    for (size_t i = 0; i < set.size(); ++i) {
      const Flag& f = set.at(i);
      std::vector<std::string> names = {"--" + f.Name()};
      if (f.Shorthand() != 0) names.push_back(std::string("-") + f.Shorthand());
      for (const auto& name : names) {
        if (!f.Hidden()) offered->push_back(name);
        if (!f.StandsAlone()) valued->push_back(name);
      }
    }
  }

  std::string Text(Command& cmd, size_t index, const std::string& cases) const {
    std::vector<std::string> cmds, nouns, lflags, lvals, pflags, pvals;
    for (const auto& child : cmd.Commands()) {
      if (child->IsAvailableCommand() || child->IsHelpCommand()) cmds.emplace_back(child->Name());
    }
    for (const auto& v : cmd.ValidArgs()) nouns.push_back(v.substr(0, v.find('\t')));
    FlagWords(cmd.Flags(), &lflags, &lvals);
    FlagWords(cmd.PersistentFlags(), &pflags, &pvals);
    bool asks = cmd.ValidArgs().empty() && static_cast<bool>(cmd.CompletionFunc());

    std::string text = Function(index) + "() {\n    # " + cmd.CommandPath() + "\n";
    text += "    __" + id_ + "_next=\n";
    text += "    if [[ $1 == enter ]]; then\n";
    text += Array("cmds", "=", cmds) + Array("nouns", "=", nouns);
    text += Array("lflags", "=", lflags) + Array("lvals", "=", lvals);
    text += Array("pflags", "+=", pflags) + Array("pvals", "+=", pvals);
    if (asks) text += "        __" + id_ + "_dyn=1\n";
    text += "        return\n    fi\n";
    if (!cases.empty()) text += "    case $2 in\n" + cases + "    esac\n";
    return text + "}\n";
  }

  std::string id_;
  std::vector<std::string> functions_;
};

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

void GenBashCompletion(Command& root, std::ostream& out) {
  root.InitDefaultHelpCmd();
  BashWriter writer(root);
  writer.Describe(root);
  WriteTemplate(kBashHead, root, out);
  writer.Write(out);
  WriteTemplate(kBashBody, root, out);
}

void GenZshCompletion(Command& root, std::ostream& out) { WriteTemplate(kZsh, root, out); }

void GenFishCompletion(Command& root, std::ostream& out) { WriteTemplate(kFish, root, out); }

void GenPowerShellCompletion(Command& root, std::ostream& out) {
  WriteTemplate(kPowerShell, root, out);
}

}  // namespace qelvo::cli
