// The finances screen through the real interface: each money operation moves
// the balances and the figures as expected, the cash count records its gap,
// an expense is cancelled, the journal is exported; an accountant sees no
// "Annuler" and a forged cancellation is refused.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { demarrer, ouvrirModule, personne, connecter, evenementForge, AWA, HORLOGE_ESSAI } from './outils.js';

// "1 500 FCFA" as the screen writes it (narrow no-break space between groups).
function montant(n) {
  const s = Math.abs(n).toString().replace(/\B(?=(\d{3})+(?!\d))/g, '\u202F');
  return `${s} FCFA`;
}

async function solde(page, code) {
  return (await page.getByTestId(`compte-${code}`).getByTestId('solde').textContent()).trim();
}
async function chiffre(page, testid) {
  return (await page.getByTestId(testid).locator('strong').textContent()).trim();
}

async function operation(page, bouton, remplir, { double = false } = {}) {
  await page.getByTestId('journal-argent').getByRole('button', { name: bouton }).click();
  const dialogue = page.getByRole('dialog');
  await dialogue.waitFor();
  await remplir(dialogue);
  const enregistrer = dialogue.getByRole('button', { name: 'Enregistrer' });
  await (double ? enregistrer.dblclick() : enregistrer.click());
  await page.getByRole('dialog').waitFor({ state: 'detached' });
}

describe('finances du propriétaire', () => {
  let k;
  before(async () => {
    // An afternoon: the day's operations, dated at local noon, come before the cash count made "now".
    k = await demarrer({ horloge: HORLOGE_ESSAI });
  });
  after(async () => k?.fermer());

  test('dépense, retrait, apport, transfert et autre recette changent soldes et chiffres', async () => {
    const { page } = k;
    await ouvrirModule(page, 'finances');
    await page.getByText("Aucun mouvement d'argent sur cette période.").waitFor();
    assert.equal(await chiffre(page, 'argent-disponible'), montant(0));
    assert.equal(await chiffre(page, 'benefice'), montant(0));

    await operation(page, 'Dépense', async (d) => {
      assert.equal(await d.getByRole('heading').textContent(), 'Nouvelle dépense');
      await d.getByLabel('Montant (FCFA)').fill('1 500');
      await d.getByLabel('Catégorie').selectOption({ label: 'Loyer' });
      assert.equal(await d.getByLabel('Payé avec').inputValue(), 'caisse');
    });
    await page.getByText('✓ Dépense enregistré(e)').waitFor();
    assert.equal(await solde(page, 'CPT-0001'), `-${montant(1500)}`);
    assert.match(await page.getByTestId('compte-CPT-0001').textContent(), /Solde négatif : vérifiez votre caisse\./);
    assert.equal(await chiffre(page, 'argent-sorti'), `−${montant(1500)}`);
    assert.equal(await chiffre(page, 'benefice'), `-${montant(1500)}`);
    // Listed with the category's name as its label.
    assert.match(await page.getByTestId('journal-argent').locator('tbody tr').first().textContent(), /Loyer/);

    await operation(page, 'Retrait personnel', async (d) => d.getByLabel('Montant (FCFA)').fill('1000'), { double: true });
    await operation(page, 'Apport personnel', async (d) => d.getByLabel('Montant (FCFA)').fill('20000'));
    assert.equal(await solde(page, 'CPT-0001'), montant(17500));
    assert.equal(await chiffre(page, 'argent-entre'), `+${montant(20000)}`);
    assert.equal(await chiffre(page, 'argent-sorti'), `−${montant(2500)}`);
    assert.equal(await chiffre(page, 'benefice'), `-${montant(1500)}`);  // neither is profit or expense
    const ops = JSON.parse(await k.lireCle('kobel-durim-operations-v1'));
    assert.equal(ops.filter((o) => o.type === 'retrait').length, 1);  // a double click records once
    assert.equal(ops.find((o) => o.type === 'apport').libelle, 'Apport personnel');

    await operation(page, 'Transfert', async (d) => {
      await d.getByLabel('Montant (FCFA)').fill('5000');
      await d.getByLabel('Vers le compte').selectOption({ label: 'Banque' });
    });
    assert.equal(await solde(page, 'CPT-0001'), montant(12500));
    assert.equal(await solde(page, 'CPT-0003'), montant(5000));
    assert.equal(await chiffre(page, 'argent-disponible'), montant(17500));
    assert.equal(await chiffre(page, 'argent-entre'), `+${montant(20000)}`);  // transfers are neither in nor out
    assert.equal(await page.getByTestId('journal-argent').locator('tbody tr').count(), 5);

    await operation(page, 'Autre recette', async (d) => {
      await d.getByLabel('Montant (FCFA)').fill('3000');
      await d.getByLabel('Sur le compte').selectOption({ label: 'Mobile money' });
      await d.getByLabel('Libellé (facultatif)').fill('Subvention');
    });
    assert.equal(await solde(page, 'CPT-0002'), montant(3000));
    assert.equal(await chiffre(page, 'argent-entre'), `+${montant(23000)}`);
    assert.equal(await chiffre(page, 'benefice'), montant(1500));

    // The profit's detail.
    await page.getByTestId('benefice').click();
    const detail = page.getByTestId('detail-benefice');
    await detail.waitFor();
    assert.match(await detail.textContent(), /Autres recettes/);
    assert.match(await detail.textContent(), /Dépenses/);
    // The account filter narrows the list, not the figures.
    await page.getByRole('combobox', { name: 'Compte' }).selectOption({ label: 'Banque' });
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="journal-argent"] tbody tr').length === 1);
    assert.equal(await chiffre(page, 'argent-entre'), `+${montant(23000)}`);
    await page.getByRole('combobox', { name: 'Compte' }).selectOption({ label: 'Tous les comptes' });
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="journal-argent"] tbody tr').length === 6);
  });

  test('un comptage de caisse enregistre son écart', async () => {
    const { page } = k;
    await page.getByTestId('compte-CPT-0001').getByRole('button', { name: 'Compter' }).click();
    const d = page.getByRole('dialog');
    await d.waitFor();
    assert.equal(await d.getByTestId('solde-attendu').textContent(), montant(12500));
    await d.getByLabel('Argent compté dans la caisse (FCFA)').fill('12000');
    await d.getByText(`Il manque ${montant(500)}.`).waitFor();
    await d.getByLabel('Argent compté dans la caisse (FCFA)').fill('12500');
    await d.getByText('La caisse est juste.').waitFor();
    await d.getByLabel('Argent compté dans la caisse (FCFA)').fill('12000');
    await d.getByText(`Il manque ${montant(500)}.`).waitFor();
    await d.getByRole('button', { name: 'Valider le comptage' }).dblclick();
    await page.getByRole('dialog').waitFor({ state: 'detached' });
    await page.getByText(`✓ Écart de −${montant(500)} enregistré`).waitFor();
    assert.equal(await solde(page, 'CPT-0001'), montant(12000));
    assert.equal(await chiffre(page, 'benefice'), montant(1000));
    const ops = JSON.parse(await k.lireCle('kobel-durim-operations-v1'));
    assert.equal(ops.filter((o) => o.type === 'ecart-caisse').length, 1);  // a double click acts once
    assert.equal(ops[0].libelle, 'Manquant de caisse');
  });

  test('annuler une dépense', async () => {
    const { page } = k;
    const ligne = page.getByTestId('journal-argent').locator('tbody tr', { hasText: 'Loyer' });
    await ligne.getByRole('button', { name: 'Annuler' }).click();
    const boite = page.getByRole('dialog', { name: "Motif de l'annulation" });
    await boite.waitFor();
    await boite.getByRole('textbox').fill('saisie en double');
    await boite.getByRole('button', { name: 'OK' }).click();
    await page.getByText('✓ Opération annulée').waitFor();
    assert.equal(await solde(page, 'CPT-0001'), montant(13500));
    assert.equal(await chiffre(page, 'benefice'), montant(2500));
    assert.equal(await page.getByTestId('journal-argent').locator('tbody tr', { hasText: 'Loyer' }).count(), 0);
    // The transfer offers "Annuler" on its sending row only.
    const rangs = page.getByTestId('journal-argent').locator('tbody tr', { hasText: 'Transfert' });
    assert.equal(await rangs.count(), 2);
    assert.equal(await rangs.getByRole('button', { name: 'Annuler' }).count(), 1);
  });

  test('export CSV du journal', async () => {
    const { page } = k;
    // No earlier notice left on screen, none still to be drawn.
    await page.locator('.toast').waitFor({ state: 'detached' });
    const [telechargement] = await Promise.all([
      page.waitForEvent('download'),
      page.getByRole('button', { name: 'Exporter (CSV)' }).click(),
    ]);
    assert.equal(telechargement.suggestedFilename(), 'tresorerie-mois.csv');
    // The notice says where the file went.
    await page.getByText('✓ CSV enregistré : Téléchargements du navigateur / tresorerie-mois.csv').waitFor();
    const texte = await readFile(await telechargement.path(), 'utf8');
    const lignes = texte.replace(/^\uFEFF/, '').split('\r\n');
    assert.equal(lignes[0], '"Date";"Compte";"Nature";"Libellé";"Référence";"Entrée";"Sortie"');
    assert.equal(lignes.length, 1 + 6);
    assert.match(lignes[1], /"Caisse";"Écart de caisse";"Manquant de caisse";"OPE-\d{4}-000006";"";"500"$/);
    assert.ok(lignes.some((l) => /"Banque";"Transfert";"Transfert";"OPE-\d{4}-00000\d";"5000";""$/.test(l)));
  });
});

describe('finances du comptable', () => {
  let k;
  before(async () => {
    k = await demarrer({
      horloge: HORLOGE_ESSAI,
      cles: {
        'kobel-durim-utilisateurs-v1': [
          AWA,
          personne('elodie', 'Élodie', 'Sow', 'Comptable', '3333'),
        ],
        'kobel-durim-operations-v1': [{
          id: 'op-loyer', numero: 'OPE-2026-000001', date: HORLOGE_ESSAI, type: 'depense',
          compteId: 'caisse', montant: 4000, libelle: 'Loyer', categorie: 'loyer', annulee: false,
        }],
      },
    });
  });
  after(async () => k?.fermer());

  test('ne voit aucun « Annuler » et une annulation forgée est refusée', async () => {
    const { page } = k;
    await connecter(page, 'elodie', '3333');
    await ouvrirModule(page, 'finances');
    const ligne = page.getByTestId('ligne-op:op-loyer');
    await ligne.waitFor();
    assert.equal(await page.getByTestId('journal-argent').getByRole('button', { name: 'Annuler' }).count(), 0);
    const r = await evenementForge(page, { action: 'finances.confirmer-annulation', cible: 'op:op-loyer', valeur: 'forcé' });
    assert.deepEqual(
      r.effets.filter((e) => e.type === 'alerte').map((e) => e.message),
      ['Action refusée : votre rôle ne permet pas cette opération.'],
    );
    const ops = JSON.parse(await k.lireCle('kobel-durim-operations-v1'));
    assert.equal(ops[0].annulee, false);
  });
});

describe('lignes écrites par les prêts, les impôts et la paie', () => {
  let k;
  const jour = HORLOGE_ESSAI;
  const op = (n, type, montant, libelle, extra = {}) => ({
    id: `op-${n}`, numero: `OPE-2026-00000${n}`, date: jour, type, compteId: 'banque', montant, libelle, annulee: false,
    ...extra,
  });
  before(async () => {
    k = await demarrer({
      horloge: HORLOGE_ESSAI,
      cles: {
        'kobel-durim-operations-v1': [
          op(6, 'ecart-caisse', 300, 'Excédent de caisse', { compteId: 'caisse' }),
          op(5, 'salaire', 80000, 'Salaire 2026-11 – Awa Diallo', { employeId: 'e1', periode: '2026-11', brut: 100000, chargesPatronales: 16400 }),
          op(4, 'impot', 36400, 'Cotisations sociales – 2026-11', { categorie: '43', obligationId: 'o1', periode: '2026-11' }),
          op(3, 'avance', 10000, 'Avance sur salaire – Awa Diallo', { employeId: 'e1' }),
          op(2, 'echeance-pret', 45000, 'Échéance 1 – PRT-2026-000001 (Banque régionale de solidarité)',
            { pretId: 'p1', numeroEcheance: 1, capital: 40000, interets: 5000 }),
          op(1, 'depense', 2000, 'Frais de dossier PRT-2026-000001', { categorie: 'frais-bancaires', pretId: 'p1' }),
        ],
      },
    });
  });
  after(async () => k?.fermer());

  test('n’offrent pas « Annuler » ; sur 1024 × 640 chaque montant tient sur une ligne', async () => {
    const { page } = k;
    await page.setViewportSize({ width: 1024, height: 640 });
    await ouvrirModule(page, 'finances');
    const journal = page.getByTestId('journal-argent');
    await journal.locator('tbody tr').nth(5).waitFor();
    assert.equal(await journal.getByRole('button', { name: 'Annuler' }).count(), 1);
    assert.equal(await page.getByTestId('ligne-op:op-6').getByRole('button', { name: 'Annuler' }).count(), 1);
    // The salary and its remittance lower the profit by gross plus employer charges, once.
    await page.getByTestId('benefice').click();
    assert.match(await page.getByTestId('detail-benefice').textContent(), /Salaires et charges sociales\s*116\u202F400 FCFA/);
    assert.match(await page.getByTestId('detail-benefice').textContent(), /Intérêts des prêts\s*5\u202F000 FCFA/);
    const lignesParMontant = await journal.locator('tbody td.nombre').evaluateAll((cellules) => cellules.map((td) => {
      const r = document.createRange();
      r.selectNodeContents(td);
      return new Set([...r.getClientRects()].map((x) => Math.round(x.top))).size;
    }));
    assert.deepEqual(lignesParMontant, [1, 1, 1, 1, 1, 1]);
  });
});
