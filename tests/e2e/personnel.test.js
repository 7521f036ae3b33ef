// The staff screen through the real interface: the three pay types created
// from the dialog, the attendance grid (the cycle of a cell, marking the past
// working days), an advance in instalments and piece-work.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { demarrer, ouvrirModule, HORLOGE_ESSAI } from './outils.js';

function montant(n) {
  return `${Math.abs(n).toString().replace(/\B(?=(\d{3})+(?!\d))/g, '\u202F')} FCFA`;
}

// The program's today in Niamey (its clock starts at HORLOGE_ESSAI), YYYY-MM-DD.
function aujourdhui() {
  return new Date(Date.parse(HORLOGE_ESSAI) + 3600_000).toISOString().slice(0, 10);
}

async function nouvelEmploye(page, { nom, paie, montant: m, unite }) {
  await page.getByRole('button', { name: 'Nouvel employé' }).click();
  const d = page.getByRole('dialog');
  await d.waitFor();
  assert.equal(await d.getByRole('heading').textContent(), 'Nouvel employé');
  await d.getByLabel('Nom', { exact: true }).fill(nom);
  await d.getByLabel('Comment est-il payé ?').selectOption({ label: paie });
  const libelle = { 'Salaire mensuel': 'Salaire mensuel brut (FCFA)', 'Payé à la journée': "Salaire d'une journée (FCFA)",
    'Payé à la tâche': "Prix d'une unité de travail (FCFA)" }[paie];
  await d.getByLabel(libelle).fill(m);
  if (unite) await d.getByLabel('Unité de travail', { exact: true }).fill(unite);
  await d.getByRole('button', { name: 'Enregistrer' }).click();
  await page.getByRole('dialog').waitFor({ state: 'detached' });
  await page.getByText('✓ Employé enregistré').waitFor();
}

describe('personnel', () => {
  let k;
  before(async () => {
    k = await demarrer({ horloge: HORLOGE_ESSAI });
  });
  after(async () => k?.fermer());

  test('les trois façons de payer, créées depuis le dialogue', async () => {
    const { page } = k;
    await ouvrirModule(page, 'personnel');
    await page.getByText('Aucun employé enregistré.').waitFor();
    assert.equal(await page.getByRole('tab', { name: 'Travail à la tâche' }).count(), 0);
    // A refusal stays at its field and keeps what was typed.
    await page.getByRole('button', { name: 'Nouvel employé' }).click();
    const d = page.getByRole('dialog');
    await d.getByLabel('Salaire mensuel brut (FCFA)').fill('-5');
    await d.getByRole('button', { name: 'Enregistrer' }).click();
    await d.getByText('Indiquez le salaire.').waitFor();
    await d.getByRole('button', { name: 'Fermer' }).click();
    await page.getByRole('dialog').waitFor({ state: 'detached' });

    await nouvelEmploye(page, { nom: 'Awa Issa', paie: 'Salaire mensuel', montant: '100 000' });
    await nouvelEmploye(page, { nom: 'Moussa Diallo', paie: 'Payé à la journée', montant: '2500' });
    await nouvelEmploye(page, { nom: 'Fatouma Hamani', paie: 'Payé à la tâche', montant: '300', unite: 'pièces cousues' });
    const ligne = (code) => page.getByTestId(`employe-${code}`);
    assert.match(await ligne('EMP-0001').textContent(), /Salaire mensuel.*100\u202F000 FCFA \/ mois/);
    assert.match(await ligne('EMP-0002').textContent(), /Payé à la journée.*2\u202F500 FCFA \/ jour/);
    assert.match(await ligne('EMP-0003').textContent(), /Payé à la tâche.*300 FCFA \/ pièces cousues/);
    await page.getByRole('tab', { name: 'Travail à la tâche' }).waitFor();
    const employes = JSON.parse(await k.lireCle('kobel-durim-employes-v1'));
    assert.deepEqual(employes.map((e) => [e.code, e.typePaie, e.montantBase]),
      [['EMP-0001', 'mensuel', 100000], ['EMP-0002', 'journalier', 2500], ['EMP-0003', 'tache', 300]]);
  });

  test('présences : le cycle d’une case et les jours ouvrés passés', async () => {
    const { page } = k;
    await page.getByRole('tab', { name: 'Présences' }).click();
    const jour = aujourdhui();
    const [an, mois] = jour.split('-').map(Number);
    const employes = JSON.parse(await k.lireCle('kobel-durim-employes-v1'));
    const moussa = employes[1].id;
    const cle = `${moussa}|${jour.slice(0, 8)}01`;
    const cellule = page.locator(`[data-action="personnel.presence"][data-cible="${cle}"]`);
    for (const lettre of ['P', 'A', '½', '']) {
      await cellule.click();
      await page.waitForFunction(([c, l]) => document.querySelector(`[data-cible="${c}"]`)?.textContent === l, [cle, lettre]);
    }
    assert.equal(JSON.parse(await k.lireCle('kobel-durim-presences-v1'))[cle], undefined);
    await cellule.click();  // present on the 1st
    await page.waitForFunction((c) => document.querySelector(`[data-cible="${c}"]`)?.textContent === 'P', cle);

    await page.getByRole('button', { name: 'Marquer présents tous les jours ouvrés passés non notés' }).click();
    // Every day of this month up to today that is not a Sunday.
    let ouvres = 0;
    for (let j = 1; j <= Number(jour.slice(8)); j++) if (new Date(Date.UTC(an, mois - 1, j)).getUTCDay() !== 0) ouvres++;
    const total = `${ouvres} j`;
    await page.getByTestId('presences-EMP-0001').getByText(total).waitFor();
    const carte = JSON.parse(await k.lireCle('kobel-durim-presences-v1'));
    assert.equal(Object.keys(carte).filter((c) => c.startsWith(moussa)).length, ouvres + (new Date(Date.UTC(an, mois - 1, 1)).getUTCDay() === 0 ? 1 : 0));
    // The month chooser.
    await page.getByRole('button', { name: 'Mois précédent' }).click();
    await page.getByTestId('presences-EMP-0001').getByText('0 j').waitFor();
    await page.getByRole('button', { name: 'Mois suivant' }).click();
    await page.getByTestId('presences-EMP-0001').getByText(total).waitFor();
  });

  test('une avance en tranches', async () => {
    const { page } = k;
    await page.getByRole('tab', { name: 'Avances' }).click();
    await page.getByText('Aucune avance.').waitFor();
    await page.getByRole('button', { name: 'Donner une avance' }).click();
    const d = page.getByRole('dialog');
    await d.waitFor();
    assert.equal(await d.getByLabel('Payé avec').inputValue(), 'caisse');
    await d.getByLabel('Montant (FCFA)').fill('10 000');
    await d.getByLabel('Remboursement').selectOption({ label: 'Par tranches' });
    await d.getByLabel('Retenue à chaque paie (FCFA)').fill('2 000');
    await d.getByRole('button', { name: "Enregistrer l'avance" }).click();
    await page.getByText('✓ Avance enregistrée : elle sort de la caisse et sera retenue sur la paie').waitFor();
    const ligne = page.getByTestId('liste-avances').locator('tbody tr').first();
    assert.match(await ligne.textContent(), /AVA-\d{4}-000001.*Awa Issa.*10\u202F000 FCFA.*2\u202F000 FCFA par paie/);
    const ops = JSON.parse(await k.lireCle('kobel-durim-operations-v1'));
    assert.equal(ops.length, 1);
    assert.equal(ops[0].type, 'avance');
    assert.equal(ops[0].libelle, 'Avance sur salaire – Awa Issa');
    await page.getByRole('tab', { name: 'Employés' }).click();
    assert.match(await page.getByTestId('employe-EMP-0001').textContent(), new RegExp(montant(10000)));
  });

  test('travail à la tâche : ajouter puis supprimer', async () => {
    const { page } = k;
    await page.getByRole('tab', { name: 'Travail à la tâche' }).click();
    const form = page.getByTestId('formulaire-tache');
    await form.getByLabel('Quantité').fill('0');
    await form.getByRole('button', { name: 'Ajouter' }).click();
    const boite = page.getByRole('alertdialog');
    await boite.getByText('Indiquez une quantité.').waitFor();
    await boite.getByRole('button', { name: 'OK' }).click();
    await form.getByLabel('Quantité').fill('12,5');
    await form.getByLabel('Note').fill('ourlets');
    await form.getByRole('button', { name: 'Ajouter' }).click();
    const liste = page.getByTestId('liste-taches');
    await liste.getByText('ourlets').waitFor();
    assert.match(await liste.locator('tbody tr').first().textContent(), /Fatouma Hamani.*12,5 pièces cousues/);
    assert.equal(await form.getByLabel('Quantité').inputValue(), '');
    assert.equal(JSON.parse(await k.lireCle('kobel-durim-taches-v1'))[0].quantite, 12.5);
    await liste.getByRole('button', { name: 'Supprimer' }).click();
    await page.getByText('Aucun travail noté.').waitFor();
  });
});

describe('personnel sur un écran de 1024 px', () => {
  let k;
  const employe = (id, code, nom, typePaie, montantBase, uniteTache = '') => ({
    id, code, nom, poste: 'Vendeuse en boutique', telephone: '90 12 34 56', typePaie, montantBase, uniteTache,
    dateEntree: '2025-06-02', numeroCnss: '', actif: true, note: '',
  });
  before(async () => {
    k = await demarrer({
      horloge: HORLOGE_ESSAI,
      cles: { 'kobel-durim-employes-v1': [
        employe('e1', 'EMP-0001', 'Awa Issa', 'mensuel', 100000),
        employe('e2', 'EMP-0002', 'Fatouma Hamani Abdoulaye Mariama', 'tache', 300, 'pièces cousues'),
      ] },
    });
  });
  after(async () => k?.fermer());

  test('un montant passe à la ligne avant son unité, jamais au milieu', async () => {
    const { page } = k;
    await page.setViewportSize({ width: 1024, height: 800 });
    await ouvrirModule(page, 'personnel');
    for (const [code, texte] of [['EMP-0001', '100\u202F000 FCFA'], ['EMP-0002', '300 FCFA']]) {
      const hauts = await page.getByTestId(`employe-${code}`).locator('td.nombre').first().evaluate((td, t) => {
        const n = [...td.querySelectorAll('*'), td].find((x) => x.firstChild?.nodeType === 3 && x.firstChild.data.includes(t));
        const r = document.createRange();
        r.selectNodeContents(n.firstChild);
        return new Set([...r.getClientRects()].filter((x) => x.width > 0).map((x) => Math.round(x.top))).size;
      }, texte);
      assert.equal(hauts, 1, code);
    }
  });

  test('les totaux des présences restent visibles quand les jours défilent', async () => {
    const { page } = k;
    await page.getByRole('tab', { name: 'Présences' }).click();
    const grille = page.locator('.defilement-presences');
    const total = page.getByTestId('presences-EMP-0001').locator('td.total-presence');
    await total.waitFor();
    const [cadre, case_] = [await grille.boundingBox(), await total.boundingBox()];
    assert.ok(case_.x + case_.width <= cadre.x + cadre.width + 1, `${case_.x + case_.width} > ${cadre.x + cadre.width}`);
  });
});
