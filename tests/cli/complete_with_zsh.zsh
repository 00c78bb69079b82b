# What zsh offers for a command line, one match per line: runs an interactive zsh on a
# pseudo-terminal with the completions in FOLDER, types the line and Tab, and records every
# match the completion functions add.
#   zsh -f complete_with_zsh.zsh FOLDER 'command line'
zmodload zsh/zpty
zpty z zsh -f -i
zpty -w z "PROMPT= ; fpath=($1 \$fpath); autoload -U compinit; compinit -u -D"
zpty -w z 'compadd () { builtin compadd -O __hits "$@"; (( $#__hits )) && print -rl -- "<hit>"${^__hits}; builtin compadd "$@" }'
zpty -w z "zstyle ':completion:*' list-prompt ''; zstyle ':completion:*' menu no; bindkey '^I' complete-word"
zpty -w z "$2"$'\t'
zpty -w z $'\C-u'"print '<done>'"
out=""
while zpty -r z line; do
  [[ $line == *'<done>'*'<done>'* || $line == '<done>'* ]] && break
  out+=$line
done
print -r -- "$out" | grep -ao '<hit>[^<[:cntrl:]]*' | sed 's/<hit>//' | sort -u
zpty -d z
