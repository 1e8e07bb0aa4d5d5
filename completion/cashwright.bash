# bash completion of cashwright: its commands, options and their values.
# Bank names come from `cashwright banks` on the books of the line's
# --data-dir (else the current directory); nothing from the books is ever
# evaluated, only offered as a word, quoted.

# The reports of `cashwright report --help`, in its order.
_cashwright_reports="register deposits checks distribution cashflow cashflow-all payees tax reconcile outstanding in-transit"

# A path as typed, with a leading ~ for the home directory (bash does not
# expand it inside the words completion is given).
_cashwright_path() {
    # shellcheck disable=SC2088 # the tilde as typed, matched, not expanded
    case $1 in
    "~") printf '%s' "$HOME" ;;
    "~/"*) printf '%s' "$HOME/${1#"~/"}" ;;
    *) printf '%s' "$1" ;;
    esac
}

# The bank names starting with $1, quoted for the command line.
_cashwright_banks() {
    local program dir="" i name want=$1
    program=$(_cashwright_path "${COMP_WORDS[0]}")
    for ((i = 1; i < ${#COMP_WORDS[@]}; i++)); do
        case ${COMP_WORDS[i]} in
        --data-dir)
            if [[ ${COMP_WORDS[i + 1]} == "=" ]]; then
                dir=${COMP_WORDS[i + 2]}
            else
                dir=${COMP_WORDS[i + 1]}
            fi
            ;;
        --data-dir=*) dir=${COMP_WORDS[i]#--data-dir=} ;;
        esac
    done
    # A quote the user opened is not part of the name.
    want=${want#[\"\']}
    local -a args=(banks)
    [[ -n $dir ]] && args+=(--data-dir "$(_cashwright_path "$dir")")
    while IFS= read -r name; do
        [[ $name == "$want"* ]] && COMPREPLY+=("$(printf '%q' "$name")")
    done < <("$program" "${args[@]}" 2>/dev/null)
}

_cashwright_files() {
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$1")
}

_cashwright_dirs() {
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -d -- "$1")
}

_cashwright() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local cword=$COMP_CWORD
    COMPREPLY=()
    # --option=value: bash splits at "=", so the option is two words back.
    if [[ $cur == "=" ]]; then
        cur=""
    elif [[ $prev == "=" ]]; then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    fi

    local command=""
    case ${COMP_WORDS[1]} in
    report | import | export | banks | backup | backups | restore) command=${COMP_WORDS[1]} ;;
    esac

    case $prev in
    --data-dir) _cashwright_dirs "$cur"; return ;;
    --bank) _cashwright_banks "$cur"; return ;;
    --keys | --screen | --map | -o | --output) _cashwright_files "$cur"; return ;;
    --printer)
        # A file or device, or one of the other kinds of destination.
        _cashwright_files "$cur"
        mapfile -t -O ${#COMPREPLY[@]} COMPREPLY < <(compgen -W "cups: pdf:" -- "$cur")
        return
        ;;
    --sync) mapfile -t COMPREPLY < <(compgen -W "full normal off" -- "$cur"); return ;;
    --paper) mapfile -t COMPREPLY < <(compgen -W "letter a4" -- "$cur"); return ;;
    --format)
        local formats="text csv html pdf"
        [[ $command == import ]] && formats="ofx qif csv"
        [[ $command == export ]] && formats="ledger beancount"
        mapfile -t COMPREPLY < <(compgen -W "$formats" -- "$cur")
        return
        ;;
    --to)
        # The file of `backup --to`; a date elsewhere.
        [[ $command == backup ]] && _cashwright_files "$cur"
        return
        ;;
    --from | --statement-date | --statement-balance | --heading | --period | --balance | --date | --account | --income-account)
        return
        ;;
    esac

    local options
    case $command in
    "")
        if ((cword == 1)) && [[ $cur != -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W "report import export banks backup backups restore" -- "$cur")
            return
        fi
        options="--data-dir --printer --headless --keys --screen --check --repair --rebuild-keys --sync --help --version"
        ;;
    report)
        # The first word after "report" is the report's name.
        local i named=""
        for ((i = 2; i < cword; i++)); do
            case ${COMP_WORDS[i]}:${COMP_WORDS[i - 1]} in
            -*:* | =:* | *:--* | *:-o | *:=) ;;
            *) named=1 ;;
            esac
        done
        if [[ -z $named && $cur != -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W "$_cashwright_reports" -- "$cur")
            return
        fi
        options="--data-dir --bank --from --to --heading --period --format -o --statement-date --statement-balance --paper --help"
        ;;
    import)
        if [[ $cur != -* ]]; then
            _cashwright_files "$cur"
            return
        fi
        options="--data-dir --bank --format --map --add-missing --dry-run --balance --date --account --income-account --accept-account --account-name --acctid --sync --help"
        ;;
    export) options="--format --data-dir --bank -o --help" ;;
    banks | backups) options="--data-dir --help" ;;
    backup) options="--to --data-dir --help" ;;
    restore)
        # The archive to restore: the files of the backup folder as typed.
        if [[ $cur != -* ]]; then
            _cashwright_files "$cur"
            return
        fi
        options="--data-dir --help"
        ;;
    esac
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
}

complete -F _cashwright cashwright
